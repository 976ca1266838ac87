/* The floor of `qevpack list ARCHIVE`: "SIZE NAME" per entry, reading only the
 * header and the table.
 *
 *   list_floor ARCHIVE
 *
 * One open and fstat, one read of 64 KiB, more only when the table runs past
 * what was read (once, to the size the table turns out to need), the XOR over
 * what was read, and the lines formatted by hand into one buffer written with
 * one write.
 *
 * What it leaves out: the checks of the header's words and of the data
 * section's length against the file size (a compare each), error messages,
 * and dropping a second entry of the same name (archives qevpack writes have
 * none; the bench compares the outputs). Every byte it touches is a byte of
 * the table, which any lister must read, so nothing cheaper lists an archive.
 */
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

static unsigned char* bytes;
static size_t have, fileSize;
static int fd;

static void fail(const char* what) {
    fprintf(stderr, "list_floor: %s\n", what);
    exit(1);
}

/* Makes sure the first `want` bytes are read and unscrambled. */
static void need(size_t want) {
    if (want <= have) return;
    if (want > fileSize) fail("short table");
    size_t grown = want < have * 2 ? have * 2 : want;
    if (grown > fileSize) grown = fileSize;
    bytes = realloc(bytes, grown);
    while (have < grown) {
        ssize_t n = read(fd, bytes + have, grown - have);
        if (n <= 0) fail("read");
        for (ssize_t i = 0; i < n; ++i) bytes[have + (size_t)i] ^= QEV_SCRAMBLE;
        have += (size_t)n;
    }
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: list_floor ARCHIVE\n");
        return 2;
    }
    fd = open(argv[1], O_RDONLY);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) fail("open");
    fileSize = (size_t)st.st_size;
    need(fileSize < 65536 ? fileSize : 65536);
    need(2);
    size_t at = 2 + (bytes[0] | (size_t)bytes[1] << 8);
    need(at + 12);
    uint32_t count = bytes[at + 8] | (uint32_t)bytes[at + 9] << 8 | (uint32_t)bytes[at + 10] << 16 |
                     (uint32_t)bytes[at + 11] << 24;
    at += 12;
    size_t cap = 1 << 16, len = 0;
    char* text = malloc(cap);
    for (uint32_t i = 0; i < count; ++i) {
        need(at + 2);
        size_t nameLength = bytes[at] | (size_t)bytes[at + 1] << 8;
        need(at + 2 + nameLength + 4);
        const unsigned char* p = bytes + at + 2 + nameLength;
        uint32_t size = p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
        if (len + nameLength + 16 > cap) {
            while (len + nameLength + 16 > cap) cap *= 2;
            text = realloc(text, cap);
        }
        char digits[12];
        int n = 0;
        do {
            digits[n++] = (char)('0' + size % 10);
            size /= 10;
        } while (size);
        while (n) text[len++] = digits[--n];
        text[len++] = ' ';
        memcpy(text + len, bytes + at + 2, nameLength);
        len += nameLength;
        text[len++] = '\n';
        at += 2 + nameLength + 4;
    }
    for (size_t done = 0; done < len;) {
        ssize_t n = write(1, text + done, len - done);
        if (n <= 0) fail("write");
        done += (size_t)n;
    }
    return 0;
}
