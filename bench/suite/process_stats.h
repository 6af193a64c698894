#pragma once
// What the kernel counts for a running process, read from /proc.
#include <sys/types.h>

// Processor time, user and system, of all its threads (utime + stime of /proc/<pid>/stat).
double processCpuSeconds(pid_t pid);
// Times its threads were switched out, waiting or pre-empted: voluntary and involuntary
// context switches of every thread (/proc/<pid>/task/*/status); each is a wake-up.
long processContextSwitches(pid_t pid);
// Its peak resident memory in KiB (VmHWM of /proc/<pid>/status).
long processPeakKiB(pid_t pid);
