/* Kills the process that preloads it at one chosen point of its file work, as a
 * crash or a kill from outside would, so that tests can stop a save or a
 * download at a known step without timing anything.
 *
 *   LD_PRELOAD=libqev_killpoint.so QEV_KILL_AT=POINT:TEXT[:N] program ...
 *
 * POINT is one of
 *   write    at the Nth write (default 1) to a file opened with a path that
 *            contains TEXT, through stdio or a file descriptor: half of that
 *            write reaches the file, then SIGKILL
 *   rename   just before a rename whose new name contains TEXT
 *   renamed  just after such a rename
 * Without QEV_KILL_AT, or with one it cannot read, nothing changes.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { kMaxWatched = 16 };

static char point[16];
static char text[512];
static long target = 1;
static int configured;
static FILE* watched[kMaxWatched];
static int watchedFds[kMaxWatched];
static long writes;

static void configure(void) {
    if (configured) return;
    configured = 1;
    const char* setting = getenv("QEV_KILL_AT");
    if (!setting) return;
    const char* colon = strchr(setting, ':');
    if (!colon || (size_t)(colon - setting) >= sizeof point) return;
    memcpy(point, setting, (size_t)(colon - setting));
    const char* rest = colon + 1;
    const char* count = strrchr(rest, ':');
    size_t length = count ? (size_t)(count - rest) : strlen(rest);
    if (length == 0 || length >= sizeof text) {
        point[0] = 0;
        return;
    }
    memcpy(text, rest, length);
    if (count) target = atol(count + 1) > 0 ? atol(count + 1) : 1;
}

static void die(void) {
    kill(getpid(), SIGKILL);
    _exit(137);
}

static void watch(FILE* file, const char* path) {
    configure();
    if (!file || !path || strcmp(point, "write") != 0 || !strstr(path, text)) return;
    for (int i = 0; i < kMaxWatched; ++i) {
        if (!watched[i]) {
            watched[i] = file;
            return;
        }
    }
}

static int isWatched(FILE* file) {
    for (int i = 0; i < kMaxWatched; ++i) {
        if (file && watched[i] == file) return 1;
    }
    return 0;
}

static void watchFd(int fd, const char* path) {
    configure();
    if (fd < 0 || !path || strcmp(point, "write") != 0 || !strstr(path, text)) return;
    for (int i = 0; i < kMaxWatched; ++i) {
        /* Stored as fd + 1, so that the zeroed table watches nothing. */
        if (!watchedFds[i]) {
            watchedFds[i] = fd + 1;
            return;
        }
    }
}

static int isWatchedFd(int fd) {
    for (int i = 0; i < kMaxWatched; ++i) {
        if (fd >= 0 && watchedFds[i] == fd + 1) return 1;
    }
    return 0;
}

static mode_t modeOf(int flags, va_list arguments) {
    return (flags & (O_CREAT | O_TMPFILE)) ? (mode_t)va_arg(arguments, int) : 0;
}

typedef int (*OpenFunction)(const char*, int, ...);

static int openWatched(OpenFunction* real, const char* name, const char* path, int flags,
                       mode_t mode) {
    if (!*real) *real = (OpenFunction)dlsym(RTLD_NEXT, name);
    const int fd = (*real)(path, flags, mode);
    watchFd(fd, path);
    return fd;
}

int open(const char* path, int flags, ...) {
    static OpenFunction real;
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    return openWatched(&real, "open", path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    static OpenFunction real;
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    return openWatched(&real, "open64", path, flags, mode);
}

int close(int fd) {
    static int (*real)(int);
    if (!real) real = (int (*)(int))dlsym(RTLD_NEXT, "close");
    for (int i = 0; i < kMaxWatched; ++i) {
        if (fd >= 0 && watchedFds[i] == fd + 1) watchedFds[i] = 0;
    }
    return real(fd);
}

ssize_t write(int fd, const void* data, size_t size) {
    static ssize_t (*real)(int, const void*, size_t);
    if (!real) real = (ssize_t(*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
    if (isWatchedFd(fd) && ++writes >= target) {
        real(fd, data, size / 2);
        die();
    }
    return real(fd, data, size);
}

FILE* fopen(const char* path, const char* mode) {
    static FILE* (*real)(const char*, const char*);
    if (!real) real = (FILE * (*)(const char*, const char*)) dlsym(RTLD_NEXT, "fopen");
    FILE* file = real(path, mode);
    watch(file, path);
    return file;
}

FILE* fopen64(const char* path, const char* mode) {
    static FILE* (*real)(const char*, const char*);
    if (!real) real = (FILE * (*)(const char*, const char*)) dlsym(RTLD_NEXT, "fopen64");
    FILE* file = real(path, mode);
    watch(file, path);
    return file;
}

int fclose(FILE* file) {
    static int (*real)(FILE*);
    if (!real) real = (int (*)(FILE*))dlsym(RTLD_NEXT, "fclose");
    for (int i = 0; i < kMaxWatched; ++i) {
        if (watched[i] == file) watched[i] = NULL;
    }
    return real(file);
}

size_t fwrite(const void* data, size_t size, size_t count, FILE* file) {
    static size_t (*real)(const void*, size_t, size_t, FILE*);
    if (!real) real = (size_t(*)(const void*, size_t, size_t, FILE*))dlsym(RTLD_NEXT, "fwrite");
    if (isWatched(file) && ++writes >= target) {
        real(data, 1, size * count / 2, file);
        fflush(file);
        die();
    }
    return real(data, size, count, file);
}

int rename(const char* from, const char* to) {
    static int (*real)(const char*, const char*);
    if (!real) real = (int (*)(const char*, const char*))dlsym(RTLD_NEXT, "rename");
    configure();
    const int matches = to && text[0] && strstr(to, text) != NULL;
    if (matches && strcmp(point, "rename") == 0) die();
    const int result = real(from, to);
    if (matches && strcmp(point, "renamed") == 0) die();
    return result;
}
