/*
 * Exposes the label's four data fields under the names scene files use, and registers the
 * component.
 */
#include "engine/ui/rich_text.h"

#include "engine/scene/registry.h"

namespace qv {

void RichText::bind(Binder<RichText>& b) {
    b.field("text", &RichText::text)
        .field("color", &RichText::color)
        .field("fontSize", &RichText::fontSize)
        .field("alignment", &RichText::alignment);
}
QV_COMPONENT(RichText);

}  // namespace qv
