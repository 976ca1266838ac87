/* The floor of `qevpack create OUT DIR`: the same archive bytes, written with
 * the least work they take on this machine.
 *
 *   create_floor OUT DIR
 *
 * It walks DIR with readdir (the entry type from the directory, one fstatat per
 * file for its size), sorts the names byte-wise, writes the header and the
 * table, then reads each file once straight into a 1 MiB output buffer, XORs
 * the buffer in place and writes it out; a temporary beside OUT, fsync, rename.
 *
 * What it leaves out: error messages, the limit checks (a count and a sum),
 * the clean-up of temporaries that dead saves left beside OUT (one readdir of
 * OUT's folder), symlinks and files that change while they are read. None of
 * them moves bytes, so what is left is the work any writer of this format
 * does: list, stat, read and write every byte once, and make the file durable.
 * The bench compares its output with qevpack's byte for byte.
 */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef QEV_SCRAMBLE
#error QEV_SCRAMBLE (the archive scramble byte) is set by the build
#endif

struct file {
    char* name; /* relative to DIR */
    uint32_t size;
};

static struct file* files;
static size_t count, capacity;
static unsigned char* out;
static size_t used;
static int fd_out;
enum { kBuffer = 1 << 20 };

static void fail(const char* what) {
    perror(what);
    exit(1);
}

static void walk(int dirfd, const char* prefix) {
    DIR* dir = fdopendir(dirfd);
    if (!dir) fail(prefix);
    struct dirent* e;
    while ((e = readdir(dir))) {
        if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, "..")) continue;
        char* name;
        if (asprintf(&name, "%s%s", prefix, e->d_name) < 0) fail("asprintf");
        if (e->d_type == DT_DIR) {
            char* sub;
            if (asprintf(&sub, "%s/", name) < 0) fail("asprintf");
            int fd = openat(dirfd, e->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (fd < 0) fail(name);
            walk(fd, sub);
            free(sub);
            free(name);
        } else if (e->d_type == DT_REG) {
            struct stat st;
            if (fstatat(dirfd, e->d_name, &st, 0) != 0) fail(name);
            if (count == capacity) {
                capacity = capacity ? capacity * 2 : 1024;
                files = realloc(files, capacity * sizeof *files);
            }
            files[count].name = name;
            files[count].size = (uint32_t)st.st_size;
            count++;
        } else {
            free(name);
        }
    }
    closedir(dir);
}

static int byName(const void* a, const void* b) {
    return strcmp(((const struct file*)a)->name, ((const struct file*)b)->name);
}

static void flush(void) {
    unsigned char* p = out;
    for (size_t i = 0; i < used; ++i) p[i] ^= QEV_SCRAMBLE;
    for (size_t done = 0; done < used;) {
        ssize_t n = write(fd_out, out + done, used - done);
        if (n <= 0) fail("write");
        done += (size_t)n;
    }
    used = 0;
}

static void put(const void* bytes, size_t length) {
    while (length) {
        size_t step = kBuffer - used < length ? kBuffer - used : length;
        memcpy(out + used, bytes, step);
        used += step;
        bytes = (const char*)bytes + step;
        length -= step;
        if (used == kBuffer) flush();
    }
}

static void put16(uint16_t v) {
    unsigned char b[2] = {(unsigned char)v, (unsigned char)(v >> 8)};
    put(b, 2);
}

static void put32(uint32_t v) {
    unsigned char b[4] = {(unsigned char)v, (unsigned char)(v >> 8), (unsigned char)(v >> 16),
                          (unsigned char)(v >> 24)};
    put(b, 4);
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: create_floor OUT DIR\n");
        return 2;
    }
    int root = open(argv[2], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root < 0) fail(argv[2]);
    walk(dup(root), ""); /* the walk closes what it is given */
    qsort(files, count, sizeof *files, byName);

    char temporary[4096];
    snprintf(temporary, sizeof temporary, "%s.saving-%d", argv[1], (int)getpid());
    fd_out = open(temporary, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_out < 0) fail(temporary);
    out = malloc(kBuffer);

    static const char magic[] = "Resource Pack Vorlane 2013";
    uint64_t total = 2 + sizeof magic - 1 + 12;
    put16(sizeof magic - 1);
    put(magic, sizeof magic - 1);
    put32(1);
    put32(0);
    put32((uint32_t)count);
    for (size_t i = 0; i < count; ++i) {
        size_t length = strlen(files[i].name);
        put16((uint16_t)length);
        put(files[i].name, length);
        put32(files[i].size);
        total += 2 + length + 4 + files[i].size;
    }
    for (size_t i = 0; i < count; ++i) {
        int fd = openat(root, files[i].name, O_RDONLY | O_CLOEXEC);
        if (fd < 0) fail(files[i].name);
        size_t left = files[i].size;
        while (left) {
            if (used == kBuffer) flush();
            size_t room = kBuffer - used < left ? kBuffer - used : left;
            ssize_t n = read(fd, out + used, room);
            if (n <= 0) fail(files[i].name);
            used += (size_t)n;
            left -= (size_t)n;
        }
        close(fd);
    }
    static const unsigned char zeros[16];
    put(zeros, (16 - total % 16) % 16);
    flush();
    if (fsync(fd_out) != 0 || close(fd_out) != 0) fail("fsync");
    if (rename(temporary, argv[1]) != 0) fail("rename");
    return 0;
}
