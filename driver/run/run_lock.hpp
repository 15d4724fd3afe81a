// One run at a time in a working directory.
//
// A run holds an exclusive lock (flock) on the file "tevanor.lock" of the
// working directory from start-up, before it looks at the frame journal or
// opens an output file, to the end of the run. A second run started
// meanwhile finds the lock taken and ends at once, having changed nothing,
// so that it can neither take the first run's live journal for one a
// killed run left nor write the files the first run is writing.
//
// The run that holds the lock removes "tevanor.lock" at every end of the
// run it controls: the normal end calls release_run_lock, every stop ends
// through the exit handler that lock_working_directory registers. A run
// that is killed leaves the file behind, unlocked (the system drops the
// lock with the process), and the next run takes it as usual. Since the
// holder removes the file, a run that has locked a file checks that the
// name still names it, and tries again when it does not.
//
// The lock guards runs on one machine, and on a network file system runs
// on several when its locking works; a file system without working locks
// gives no guard.
#pragma once

#include <string_view>

namespace tevanor {

inline constexpr std::string_view kRunLockFile = "tevanor.lock";

// Takes the lock. Another run holding it ends this run with
//   tevanor: another run is working in this directory ("tevanor.lock" is
//   locked); this run changes nothing
// and exit status 127; a lock file that cannot be created or locked for
// another reason ends it with the system's reason (exit status 127).
void lock_working_directory();

// Removes "tevanor.lock" and drops the lock; a no-op when no lock is held.
// The normal end calls it before it ends the process without the exit
// handlers.
void release_run_lock();

}  // namespace tevanor
