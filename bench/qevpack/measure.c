/* Runs one command and prints its wall time, its peak RSS and its exit code:
 *
 *   qevpack_measure STDOUT_FILE PROGRAM [ARG...]
 *   -> "SECONDS MAXRSS_KIB CODE" on stderr
 *
 * A process's peak RSS includes the peak of the process it was forked from
 * (the kernel carries it over fork and exec), so a bench in Python cannot
 * read a small command's figure itself; this launcher is small enough that
 * what it hands down is below every figure it reports.
 */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: qevpack_measure STDOUT_FILE PROGRAM [ARG...]\n");
        return 2;
    }
    int out = open(argv[1], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) {
        perror(argv[1]);
        return 2;
    }
    struct timespec start, end;
    clock_gettime(CLOCK_MONOTONIC, &start);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out, 1);
        execv(argv[2], argv + 2);
        perror(argv[2]);
        _exit(127);
    }
    int status = 0;
    struct rusage usage;
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) {
        perror("fork");
        return 2;
    }
    clock_gettime(CLOCK_MONOTONIC, &end);
    const double seconds =
        (double)(end.tv_sec - start.tv_sec) + (double)(end.tv_nsec - start.tv_nsec) / 1e9;
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    fprintf(stderr, "%.9f %ld %d\n", seconds, usage.ru_maxrss, code);
    return 0;
}
