#pragma once

// Conditions a save meets on a real machine, made in-process: a disk that fills
// up (a file size limit) and a folder that takes no new files. Each is undone
// when it goes out of scope.

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include <QString>

namespace swarm::testing {

// No file may grow past `bytes`: a write beyond fails with EFBIG, as on a full
// disk, instead of the process being killed by SIGXFSZ.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        if (getrlimit(RLIMIT_FSIZE, &saved_) != 0) return;
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved_;
        small.rlim_cur = bytes;
        set_ = setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~FileSizeLimit() {
        if (set_) setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool Set() const { return set_; }

private:
    rlimit saved_{};
    void (*oldHandler_)(int) = SIG_DFL;
    bool set_ = false;
};

// Makes a folder refuse new entries while its files stay writable: by its
// permissions for an ordinary user, by the immutable flag for root (whom
// permissions do not stop).
class LockedFolder {
public:
    explicit LockedFolder(const QString& path) : path_(path.toStdString()) {
        if (geteuid() != 0) {
            locked_ = chmod(path_.c_str(), 0555) == 0;
            return;
        }
        locked_ = SetImmutable(true);
    }
    ~LockedFolder() {
        if (!locked_) return;
        if (geteuid() != 0) {
            chmod(path_.c_str(), 0755);
        } else {
            SetImmutable(false);
        }
    }
    LockedFolder(const LockedFolder&) = delete;
    LockedFolder& operator=(const LockedFolder&) = delete;
    bool Locked() const { return locked_; }

private:
    bool SetImmutable(bool on) const {
        const int fd = open(path_.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd < 0) return false;
        int flags = 0;
        bool done = false;
        if (ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
            done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        close(fd);
        return done;
    }

    std::string path_;
    bool locked_ = false;
};

}  // namespace swarm::testing
