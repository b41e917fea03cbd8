// The file half of the screenshot writer, shared by every build; the encoder is the build's own
// (png_encode.cpp through libpng on the desktop, apps/web/png_encode_zlib.cpp in the browser).
#include "apps/window/png_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qv::window {

namespace {

// Reads errno, so call it straight after the failing call, before another call can change the
// value.
std::string system_error(std::string what, const std::filesystem::path& path) {
    return what + " " + path.string() + ": " + std::strerror(errno);
}

// A write may take only part of the data, so the loop goes on from where the last one stopped: if
// 4096 of 10000 bytes go out first, the next call starts at offset 4096 with 5904 left. A call
// interrupted by a signal is simply repeated.
bool write_all(int fd, const std::vector<std::uint8_t>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

// Uses lstat for the target, so a link is judged as itself and not as the file it points to.
bool PngWriter::check_target(const std::filesystem::path& file, std::string& err) {
    struct stat st {};
    if (::lstat(file.c_str(), &st) == 0) {
        if (S_ISREG(st.st_mode)) return true;
        const char* what = S_ISLNK(st.st_mode)                         ? "a link"
                           : S_ISDIR(st.st_mode)                       ? "a folder"
                           : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "a device"
                                                                       : "a special file";
        err = file.string() + " is " + what +
              "; a screenshot is written only to a new file or over a regular one";
        return false;
    }
    // Both codes mean that nothing has this name yet, and the folder check below finds out why.
    // For "a.txt/shot.png", where a.txt is a regular file, lstat gives ENOTDIR and the folder
    // turns out not to be one.
    if (errno != ENOENT && errno != ENOTDIR) {
        err = system_error("cannot look at", file);
        return false;
    }
    // A bare "shot.png" has an empty parent path, which stat could not look up.
    const auto folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    // Here stat follows links, so a link to a folder will do as the parent.
    if (::stat(folder.c_str(), &st) != 0) {
        err = errno == ENOENT || errno == ENOTDIR
                  ? "the folder " + folder.string() + " is not there; a screenshot makes no folders"
                  : system_error("cannot look at", folder);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        err = folder.string() + " is not a folder";
        return false;
    }
    return true;
}

bool PngWriter::write(const std::filesystem::path& file, int width, int height,
                      const std::uint8_t* rgb, std::string& err) {
    if (width <= 0 || height <= 0) return err = "a picture has no size", false;
    // Checked before encoding, so a refused target costs no compression and leaves no temporary
    // file.
    if (!check_target(file, err)) return false;
    const auto bytes = encode(width, height, rgb);
    if (bytes.empty()) return err = "the PNG encoder failed", false;
    // A name of its own, created exclusively: nothing already there is followed or truncated.
    std::string temp = file.string() + ".tmp-XXXXXX";
    // Fills in the X's within `temp`, which from here on holds the real name. It lies beside the
    // target, so the rename stays within one folder.
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        err = system_error("cannot create", temp);
        return false;
    }
    // mkstemp creates the file readable by its owner alone; the mode is widened so that others can
    // read the picture.
    bool ok = ::fchmod(fd, 0644) == 0 && write_all(fd, bytes);
    if (!ok) err = system_error("cannot write", temp);
    // The close comes first in the condition, so the descriptor is released even after a failed
    // write. A late write error can surface here, but it does not replace an earlier message.
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = system_error("cannot write", temp);
    }
    // Looked at again just before the rename, which replaces whatever name is there.
    if (ok && !check_target(file, err)) ok = false;
    if (ok && std::rename(temp.c_str(), file.c_str()) != 0) {
        ok = false;
        err = system_error("cannot rename " + temp + " to", file);
    }
    // After a successful rename the temporary name no longer exists, so only failures have
    // something to remove.
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

}  // namespace qv::window
