/*
 * Builds the log text for errors and responses; the error code is printed as its number, so NoFill
 * gives 3.
 */
#include "platform/ads/ad_types.h"

namespace qv::platform {

std::string AdError::to_string() const {
    return "Code: " + std::to_string(static_cast<int>(code)) + ", Message: " + message;
}

std::string ResponseInfo::to_string() const {
    return "{ ResponseId: " + response_id + ", Adapter: " + adapter + " }";
}

}  // namespace qv::platform
