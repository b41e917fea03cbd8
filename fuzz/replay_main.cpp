// A fuzz target's driver where libFuzzer is not linked (g++, and every test build): it runs each
// input of the target's seed corpus, then, for the seconds asked, inputs made from them by random
// edits, from a fixed seed so that a run is repeatable. An input that crashes the target is first
// saved as `crash-<target>` in the working folder, so that it can be run again alone:
//   fuzz_scene CORPUS_DIR SECONDS [SEED]
//   fuzz_scene FILE

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kMaxLength = 65536;  // as fuzz/run gives libFuzzer

// The input on its way through the target, for the crash handler.
const Bytes* g_current = nullptr;
std::string g_crash_file;
std::string g_crash_note;  // made beforehand: a signal handler may not build strings

extern "C" void save_crash(int sig) {
    if (g_current) {
        int fd = ::open(g_crash_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd >= 0) {
            [[maybe_unused]] auto n = ::write(fd, g_current->data(), g_current->size());
            ::close(fd);
        }
        [[maybe_unused]] auto n = ::write(2, g_crash_note.data(), g_crash_note.size());
    }
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

Bytes read_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void run(const Bytes& input) {
    g_current = &input;
    LLVMFuzzerTestOneInput(input.data(), input.size());
    g_current = nullptr;
}

// Pieces the documents are made of, so that edits often keep them parseable far enough to
// reach the code behind the parser.
constexpr std::string_view kTokens[] = {
    "{",     "}",    "[",       "]",       "\"",   ":",    ",",     "null", "true",
    "false", "0",    "-1",      "1e308",   "-0.0", "1e-30", "2147483648", "\"\"", "\\u0000",
    "{}",    "[]",   "\"name\"", "\"type\"", "\n",  "wait", "tap",   "expect",
};

Bytes mutate(const std::vector<Bytes>& corpus, std::mt19937_64& rng) {
    auto pick = [&](std::size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    Bytes b = corpus[pick(corpus.size())];
    const int edits = 1 + static_cast<int>(pick(8));
    for (int e = 0; e < edits; ++e) {
        switch (pick(7)) {
            case 0:  // flip a bit
                if (!b.empty()) b[pick(b.size())] ^= static_cast<std::uint8_t>(1u << pick(8));
                break;
            case 1:  // a random byte
                b.insert(b.begin() + static_cast<std::ptrdiff_t>(pick(b.size() + 1)),
                         static_cast<std::uint8_t>(pick(256)));
                break;
            case 2: {  // cut a piece out
                if (b.empty()) break;
                const std::size_t at = pick(b.size());
                const std::size_t len = 1 + pick(std::min<std::size_t>(b.size() - at, 64));
                b.erase(b.begin() + static_cast<std::ptrdiff_t>(at),
                        b.begin() + static_cast<std::ptrdiff_t>(at + len));
                break;
            }
            case 3: {  // repeat a piece
                if (b.empty()) break;
                const std::size_t at = pick(b.size());
                const std::size_t len = 1 + pick(std::min<std::size_t>(b.size() - at, 256));
                const Bytes piece(b.begin() + static_cast<std::ptrdiff_t>(at),
                                  b.begin() + static_cast<std::ptrdiff_t>(at + len));
                const std::size_t times = 1 + pick(16);
                for (std::size_t t = 0; t < times && b.size() < kMaxLength; ++t)
                    b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), piece.begin(),
                             piece.end());
                break;
            }
            case 4: {  // a token
                const std::string_view t = kTokens[pick(std::size(kTokens))];
                b.insert(b.begin() + static_cast<std::ptrdiff_t>(pick(b.size() + 1)), t.begin(),
                         t.end());
                break;
            }
            case 5: {  // the end of another input
                const Bytes& other = corpus[pick(corpus.size())];
                const std::size_t from = pick(other.size() + 1);
                b.resize(pick(b.size() + 1));
                b.insert(b.end(), other.begin() + static_cast<std::ptrdiff_t>(from), other.end());
                break;
            }
            default:  // cut short
                b.resize(pick(b.size() + 1));
                break;
        }
    }
    if (b.size() > kMaxLength) b.resize(kMaxLength);
    return b;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string target = std::filesystem::path(argv[0]).filename().string();
    g_crash_file = (std::filesystem::current_path() / ("crash-" + target)).string();
    g_crash_note = "fuzz: the input that failed is saved as " + g_crash_file + "\n";
    for (int sig : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL}) ::signal(sig, save_crash);

    if (argc == 2 && std::filesystem::is_regular_file(argv[1])) {
        run(read_file(argv[1]));
        std::printf("%s: %s ran\n", target.c_str(), argv[1]);
        return 0;
    }
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: %s CORPUS_DIR SECONDS [SEED] | %s FILE\n", argv[0], argv[0]);
        return 2;
    }
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(argv[1]))
        if (e.is_regular_file()) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    std::vector<Bytes> corpus;
    for (const auto& f : files) corpus.push_back(read_file(f));
    if (corpus.empty()) corpus.emplace_back();
    const double seconds = std::strtod(argv[2], nullptr);
    const std::uint64_t seed = argc == 4 ? std::strtoull(argv[3], nullptr, 10) : 1;

    for (const Bytes& input : corpus) run(input);
    std::mt19937_64 rng(seed);
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    std::size_t runs = corpus.size();
    while (std::chrono::steady_clock::now() < end) {
        run(mutate(corpus, rng));
        ++runs;
    }
    std::printf("%s: %zu inputs (%zu from the corpus), seed %llu, no failure\n", target.c_str(),
                runs, corpus.size(), static_cast<unsigned long long>(seed));
    return 0;
}
