#pragma once

#include <sys/types.h>

#include <cstdint>
#include <span>
#include <string>

#include "platform/win_error.h"

namespace vornik {

// Starts the program argv[0] (looked up in PATH when it holds no '/') with exactly `argv` as its
// argument vector, through posix_spawnp: no shell ever sees the arguments. Does not wait for the
// program. The child gets this process's environment, an empty signal mask, default signal
// handling and a process group of its own, so a terminal's interrupt meant for this program does
// not reach it.
//
// Returns kErrorSuccess (and the child's id in `*pid`, when given) or the Windows error code of
// the failure: kErrorFileNotFound when the program does not exist, kErrorAccessDenied when it
// cannot be executed, kErrorInvalidParameter for an empty vector.
//
// Children are reaped without the caller: a process-wide thread watches each one through a pidfd
// and collects its exit status when it ends, so no zombie stays while this process runs. Only the
// children started here are collected; other children of the process are left to their owners
// (no waitpid(-1), no SIGCHLD handler). Any thread may call.
std::uint32_t SpawnProcess(std::span<const std::string> argv, pid_t* pid = nullptr);

}  // namespace vornik
