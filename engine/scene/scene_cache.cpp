// The scene cache: a scene's document and the expansions of the prefabs its load drew on, kept
// between runs so that a scene's first load in a run neither parses its prefabs nor runs their
// generators. A cache file:
//   "QVSCENE1", the build identity, the payload's size and its content hash (each 8 bytes),
//   then the payload: its number of parts and each part as its size and its CBOR:
//     {"file", "content", "deps": [[PATH, HASH], ...],
//      "prefabs": [[NAME, REACH, OBJECTS, [USED PREFAB, ...], [READ FILE, ...]], ...]},
//     the scene's document, then each prefab's expansion in the order "prefabs" lists them.
// Its deps are every file the expansions came from (the scene, each prefab, what generators
// read) with the content hash each had when it was read. Anything that does not match (another
// build, a changed file, a size or a hash that does not add up, CBOR that does not read) makes
// the load take the full way, which then writes the cache afresh.
#include "engine/scene/scene_cache.h"

#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/scene/scene_json.h"
#include "engine/scene/scene_loader.h"

namespace qv {

using json = nlohmann::json;

std::uint64_t content_hash(std::string_view bytes) {
    constexpr std::uint64_t kMul = 0x9e3779b97f4a7c15ull;
    std::uint64_t h = 0xcbf29ce484222325ull ^ (bytes.size() * kMul);
    std::size_t i = 0;
    auto mix = [&](std::uint64_t w) {
        h ^= w;
        h *= kMul;
        h ^= h >> 29;
    };
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, bytes.data() + i, 8);
        mix(w);
    }
    std::uint64_t tail = 0;
    if (i < bytes.size()) std::memcpy(&tail, bytes.data() + i, bytes.size() - i);
    mix(tail);
    h ^= h >> 32;
    return h ? h : 1;
}

std::optional<std::uint64_t> build_identity() {
    static const std::optional<std::uint64_t> identity = []() -> std::optional<std::uint64_t> {
        struct stat st {};
        if (::stat("/proc/self/exe", &st) != 0 || st.st_size <= 0) return std::nullopt;
        const std::uint64_t parts[] = {static_cast<std::uint64_t>(st.st_size),
                                       static_cast<std::uint64_t>(st.st_mtim.tv_sec),
                                       static_cast<std::uint64_t>(st.st_mtim.tv_nsec),
                                       static_cast<std::uint64_t>(st.st_ino)};
        return content_hash({reinterpret_cast<const char*>(parts), sizeof parts});
    }();
    return identity;
}

namespace {

constexpr char kMagic[8] = {'Q', 'V', 'S', 'C', 'E', 'N', 'E', '1'};
constexpr std::size_t kHeader = 8 + 3 * 8;
// Far above any scene's expansions (a level scene's are about a megabyte).
constexpr std::uintmax_t kMaxCacheBytes = 256u << 20;

void put_u64(std::string& out, std::uint64_t v) {
    out.append(reinterpret_cast<const char*>(&v), 8);
}

// Reads a file whole, or nothing when it is missing, unreadable or larger than limit.
std::optional<std::string> slurp(const std::filesystem::path& file, std::uintmax_t limit) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec || size > limit) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    std::string text(static_cast<std::size_t>(size), '\0');
    if (!in || !in.read(text.data(), static_cast<std::streamsize>(size))) return std::nullopt;
    return text;
}

// The parts of a payload, each a view into it, or nothing when the sizes do not add up.
std::optional<std::vector<std::string_view>> parts_of(std::string_view payload) {
    auto take = [&](std::uint64_t& v) {
        if (payload.size() < 8) return false;
        std::memcpy(&v, payload.data(), 8);
        payload.remove_prefix(8);
        return true;
    };
    std::uint64_t n = 0;
    if (!take(n) || n > payload.size() / 8) return std::nullopt;
    std::vector<std::string_view> parts;
    for (std::uint64_t i = 0; i < n; ++i) {
        std::uint64_t size = 0;
        if (!take(size) || size > payload.size()) return std::nullopt;
        parts.push_back(payload.substr(0, static_cast<std::size_t>(size)));
        payload.remove_prefix(static_cast<std::size_t>(size));
    }
    if (!payload.empty()) return std::nullopt;
    return parts;
}

// Reads back what json::to_cbor writes of a document (definite lengths, maps in key order,
// binary values tagged with their subtype), building the document directly: the general reader
// takes three times as long and copies the whole document on the way out. Anything else, or a
// size that runs past the end, throws.
class CborReader {
public:
    explicit CborReader(std::string_view in) : at_(in.data()), end_(in.data() + in.size()) {}

    json document() {
        json out = value(0);
        if (at_ != end_) fail();
        return out;
    }

private:
    [[noreturn]] static void fail() { throw std::runtime_error("the cache does not read"); }

    std::uint8_t byte() {
        if (at_ == end_) fail();
        return static_cast<std::uint8_t>(*at_++);
    }
    std::uint64_t big_endian(int bytes) {
        if (end_ - at_ < bytes) fail();
        std::uint64_t v = 0;
        for (int i = 0; i < bytes; ++i) v = (v << 8) | static_cast<std::uint8_t>(*at_++);
        return v;
    }
    std::uint64_t argument(std::uint8_t info) {
        if (info < 24) return info;
        if (info > 27) fail();
        return big_endian(1 << (info - 24));
    }
    // A count of items that each take at least a byte: no more than the bytes left.
    std::size_t count(std::uint8_t info) {
        const std::uint64_t n = argument(info);
        if (n > static_cast<std::uint64_t>(end_ - at_)) fail();
        return static_cast<std::size_t>(n);
    }
    std::string text(std::uint8_t info) {
        const std::size_t n = count(info);
        std::string s(at_, n);
        at_ += n;
        return s;
    }

    json value(int depth) {
        if (depth > scene_json::kMaxJsonDepth) fail();
        const std::uint8_t head = byte();
        const std::uint8_t info = head & 31;
        switch (head >> 5) {
        case 0: return json(argument(info));
        case 1: return json(-1 - static_cast<std::int64_t>(argument(info)));
        case 2: {
            const std::size_t n = count(info);
            json out = json::binary(json::binary_t::container_type(at_, at_ + n));
            at_ += n;
            return out;
        }
        case 3: return json(text(info));
        case 4: {
            const std::size_t n = count(info);
            json out(json::value_t::array);
            auto& list = out.get_ref<json::array_t&>();
            list.reserve(n);
            for (std::size_t i = 0; i < n; ++i) list.push_back(value(depth + 1));
            return out;
        }
        case 5: {
            const std::size_t n = count(info);
            json out(json::value_t::object);
            auto& map = out.get_ref<json::object_t&>();
            for (std::size_t i = 0; i < n; ++i) {
                const std::uint8_t key = byte();
                if (key >> 5 != 3) fail();
                std::string k = text(key & 31);
                map.emplace_hint(map.end(), std::move(k), value(depth + 1));
            }
            return out;
        }
        case 6: {
            // A subtype, then the binary value it marks.
            const std::uint64_t subtype = argument(info);
            json out = value(depth + 1);
            if (!out.is_binary() || subtype > 255) fail();
            out.get_binary().set_subtype(static_cast<std::uint8_t>(subtype));
            return out;
        }
        default:
            switch (head) {
            case 0xF4: return json(false);
            case 0xF5: return json(true);
            case 0xF6: return json(nullptr);
            case 0xF9: return json(half(static_cast<std::uint16_t>(big_endian(2))));
            case 0xFA: {
                const auto bits = static_cast<std::uint32_t>(big_endian(4));
                float f;
                std::memcpy(&f, &bits, 4);
                return json(static_cast<double>(f));
            }
            case 0xFB: {
                const std::uint64_t bits = big_endian(8);
                double d;
                std::memcpy(&d, &bits, 8);
                return json(d);
            }
            default: fail();
            }
        }
    }

    // to_cbor writes only the special values so (NaN, the infinities); read as CBOR defines it.
    static double half(std::uint16_t h) {
        const int exp = (h >> 10) & 0x1f;
        const double mant = h & 0x3ff;
        const double v = exp == 0    ? std::ldexp(mant, -24)
                         : exp != 31 ? std::ldexp(mant + 1024, exp - 25)
                         : mant == 0 ? std::numeric_limits<double>::infinity()
                                     : std::numeric_limits<double>::quiet_NaN();
        return (h & 0x8000) ? -v : v;
    }

    const char* at_;
    const char* end_;
};

json from_cbor(std::string_view part) {
    return CborReader(part).document();
}

bool is_names(const json& j) {
    if (!j.is_array()) return false;
    for (const json& n : j)
        if (!n.is_string()) return false;
    return true;
}

}  // namespace

void SceneLoader::use_cache(std::filesystem::path dir) {
    if (build_identity()) cache_dir_ = std::move(dir);
}

std::filesystem::path SceneLoader::cache_file(const std::filesystem::path& scene_file) const {
    const std::string key = scene_file.string() + '\n' + content_dir_.string();
    std::ostringstream name;
    name << scene_file.stem().string() << '-' << std::hex << content_hash(key) << ".cache";
    return cache_dir_ / name.str();
}

bool SceneLoader::restore_cache(const std::filesystem::path& file, json& doc) const {
    try {
        const auto bytes = slurp(cache_file(file), kMaxCacheBytes);
        if (!bytes || bytes->size() < kHeader || std::memcmp(bytes->data(), kMagic, 8) != 0)
            return false;
        std::uint64_t header[3];
        std::memcpy(header, bytes->data() + 8, sizeof header);
        const std::string_view payload = std::string_view(*bytes).substr(kHeader);
        if (header[0] != build_identity() || header[1] != payload.size() ||
            header[2] != content_hash(payload))
            return false;
        const auto parts = parts_of(payload);
        if (!parts || parts->size() < 2) return false;
        const json meta = from_cbor((*parts)[0]);
        if (!meta.is_object() || meta.value("file", "") != file.string() ||
            meta.value("content", "") != content_dir_.string())
            return false;
        const auto deps = meta.find("deps");
        const auto prefabs = meta.find("prefabs");
        if (deps == meta.end() || !deps->is_array() || prefabs == meta.end() ||
            !prefabs->is_array() || prefabs->size() + 2 != parts->size())
            return false;
        // Every file the expansions came from still holds what it held.
        std::map<std::string, std::uint64_t> hashes;
        for (const json& dep : *deps) {
            if (!dep.is_array() || dep.size() != 2 || !dep[0].is_string() ||
                !dep[1].is_number_unsigned())
                return false;
            const std::string& path = dep[0].get_ref<const std::string&>();
            const auto text = slurp(path == file.string() ? file : content_dir_ / path,
                                    kMaxFileBytes);
            if (!text || content_hash(*text) != dep[1].get<std::uint64_t>()) return false;
            hashes.emplace(path, dep[1].get<std::uint64_t>());
        }
        std::vector<std::pair<std::string, Expanded>> entries;
        for (std::size_t i = 0; i < prefabs->size(); ++i) {
            const json& p = (*prefabs)[i];
            if (!p.is_array() || p.size() != 5 || !p[0].is_string() ||
                !p[1].is_number_unsigned() || p[1].get<std::uint64_t>() > kMaxDepth ||
                !p[2].is_number_unsigned() || p[2].get<std::uint64_t>() > kMaxObjects ||
                !is_names(p[3]) || !is_names(p[4]))
                return false;
            auto uses = std::make_shared<Uses>();
            for (const json& n : p[3]) uses->prefabs.insert(n.get<std::string>());
            for (const json& n : p[4]) uses->reads.insert(n.get<std::string>());
            auto node = std::make_shared<const json>(from_cbor((*parts)[i + 2]));
            if (!node->is_object()) return false;
            entries.emplace_back(p[0].get<std::string>(),
                                 Expanded{std::move(node), p[1].get<int>(),
                                          p[2].get<std::size_t>(), std::move(uses)});
        }
        json scene = from_cbor((*parts)[1]);
        if (!scene.is_object()) return false;
        std::lock_guard lock(prefab_mutex_);
        // An expansion this loader made already stays: it is the one its other loads built.
        for (auto& [name, e] : entries) expanded_.try_emplace(name, std::move(e));
        for (auto& [path, hash] : hashes) file_hashes_.try_emplace(path, hash);
        doc = std::move(scene);
        return true;
    } catch (const std::exception&) {
        return false;  // CBOR that does not read, or memory a damaged size asked for
    }
}

void SceneLoader::store_cache(const std::filesystem::path& file, const json& doc,
                              const Uses& uses) const {
    const auto identity = build_identity();
    if (cache_dir_.empty() || !identity) return;
    try {
        json meta = {{"file", file.string()}, {"content", content_dir_.string()}};
        json& deps = meta["deps"] = json::array();
        json& listed = meta["prefabs"] = json::array();
        std::vector<std::shared_ptr<const json>> nodes;
        {
            std::lock_guard lock(prefab_mutex_);
            auto dep = [&](const std::string& path) {
                auto hash = file_hashes_.find(path);
                if (hash == file_hashes_.end()) return false;
                deps.push_back({path, hash->second});
                return true;
            };
            if (!dep(file.string())) return;
            std::set<std::string> reads = uses.reads, seen;
            std::vector<std::string> todo(uses.prefabs.begin(), uses.prefabs.end());
            while (!todo.empty()) {
                const std::string name = std::move(todo.back());
                todo.pop_back();
                if (!seen.insert(name).second) continue;
                // A prefab that would not expand is met by its instances' full way, every time.
                auto it = expanded_.find(name);
                if (it == expanded_.end() || !it->second.node || !it->second.uses) return;
                const Expanded& e = it->second;
                if (!dep("prefabs/" + name + ".json")) return;
                listed.push_back({name, e.reach, e.objects, e.uses->prefabs, e.uses->reads});
                nodes.push_back(e.node);
                todo.insert(todo.end(), e.uses->prefabs.begin(), e.uses->prefabs.end());
                reads.insert(e.uses->reads.begin(), e.uses->reads.end());
            }
            for (const std::string& read : reads)
                if (!dep(read)) return;
        }
        std::string payload;
        put_u64(payload, 2 + nodes.size());
        auto part = [&](const json& j) {
            const std::vector<std::uint8_t> cbor = json::to_cbor(j);
            put_u64(payload, cbor.size());
            payload.append(reinterpret_cast<const char*>(cbor.data()), cbor.size());
        };
        part(meta);
        part(doc);
        for (const auto& node : nodes) part(*node);
        std::string out(kMagic, 8);
        put_u64(out, *identity);
        put_u64(out, payload.size());
        put_u64(out, content_hash(payload));
        out += payload;
        // Written aside and moved into place, so that a reader never meets half a file and two
        // loads writing at once leave one whole.
        std::error_code ec;
        std::filesystem::create_directories(cache_dir_, ec);
        const auto target = cache_file(file);
        auto aside = target;
        aside += ".part" + std::to_string(std::hash<std::thread::id>{}(std::this_thread::get_id()));
        {
            std::ofstream f(aside, std::ios::binary | std::ios::trunc);
            if (!f || !f.write(out.data(), static_cast<std::streamsize>(out.size()))) {
                f.close();
                std::filesystem::remove(aside, ec);
                return;
            }
        }
        std::filesystem::rename(aside, target, ec);
        if (ec) std::filesystem::remove(aside, ec);
    } catch (const std::exception&) {
        // A cache that cannot be written costs the next run its speed, nothing more.
    }
}

}  // namespace qv
