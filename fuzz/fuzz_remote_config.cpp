// The remote configuration document (content/remote_config.json). Whatever it holds, reading it
// either fails with a reason or serves it, and every key then reads as a value or its fallback.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/local/json_file.h"
#include "platform/remote_config/local_remote_config.h"
#include "platform/testing/manual_service_host.h"
#include "tests/support/temp_folder.h"

// Feeds arbitrary bytes through the JSON reader and, if they parse, serves the document from a
// local configuration service on a manually advanced clock. It aborts when a refusal carries no
// reason, when one fetch does not complete exactly once, or when a key of an object does not read
// back as expected.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static qv::test_support::TempFolder dir{"qv-fuzz"};
    auto file = dir.write("remote_config.json", data, size);
    std::string err;
    auto document = qv::platform::read_json_file(file, err);
    if (!document) {
        if (err.empty()) {
            std::fprintf(stderr, "a document was refused without a reason\n");
            std::abort();
        }
        return 0;
    }
    qv::platform::testing::ManualServiceHost host(dir.path());
    const nlohmann::json settings = {{"remote_config", {{"latency_seconds", 1.0}}}};
    qv::platform::LocalRemoteConfig config(host, {settings, "settings.json"}, *document);
    int completed = 0;
    config.subscribe_fetch_completed([&](const qv::platform::FetchResponse&) { ++completed; });
    config.fetch({}, {});
    // The configured latency is 1 second, so advancing by 2 carries the fetch past its completion.
    host.advance(2.0);
    if (completed != 1) {
        std::fprintf(stderr, "a fetch completed %d times\n", completed);
        std::abort();
    }
    if (document->is_object()) {
        for (const auto& [key, value] : document->items()) {
            // With true as the fallback, only a stored false may read as false; a number, string
            // or other type must give the fallback.
            const bool expected = value.is_boolean() ? value.get<bool>() : true;
            if (config.get_bool(key, true) != expected) {
                std::fprintf(stderr, "key '%s' does not read as served\n", key.c_str());
                std::abort();
            }
        }
    }
    // Runs for documents that are not objects too, where the loop above checks nothing; the result
    // is ignored, as only a crash would matter.
    config.get_bool("ShowBanner", false);
    return 0;
}
