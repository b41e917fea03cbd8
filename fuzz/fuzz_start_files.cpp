// The documents both apps read at start with the one guarded JSON reader: content/settings.json
// (which configures every local service), content/assets.json and the build list. Whatever the
// bytes, reading either refuses them with a reason naming the file or gives a document that the
// services and the asset list take without crashing.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/json_reader.h"
#include "engine/scene/assets.h"
#include "platform/local/local_services.h"
#include "platform/testing/manual_service_host.h"
#include "tests/support/temp_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static qv::test_support::TempFolder dir{"qv-fuzz"};
    dir.clear();
    auto file = dir.write("settings.json", data, size);
    std::string err;
    auto document = qv::try_read_json_file(file, err);
    if (!document) {
        if (err.find("settings.json") == std::string::npos) {
            std::fprintf(stderr, "a document was refused without naming it: %s\n", err.c_str());
            std::abort();
        }
    } else if (document->is_object()) {
        qv::platform::testing::ManualServiceHost host(dir.path());
        qv::platform::LocalServices local(host, *document);
        host.advance(1.0);
    }

    // The same bytes as the asset list: refused with the file's name, or loaded.
    auto assets_file = dir.write("assets.json", data, size);
    qv::AssetLibrary assets;
    try {
        assets.load(assets_file);
    } catch (const std::exception& e) {
        if (std::string(e.what()).find("assets.json") == std::string::npos) {
            std::fprintf(stderr, "the asset list was refused without naming it: %s\n", e.what());
            std::abort();
        }
    }
    return 0;
}
