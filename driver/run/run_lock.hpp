// One run at a time in a working directory.
//
// From start-up, before it looks at the frame journal or opens an output
// file, to the end of the run, a run holds two exclusive locks (flock):
//   - on the working directory itself, where the file system allows it.
//     A directory cannot be removed or replaced while runs work in it, so
//     this lock cannot be lost: removing or replacing "tevanor.lock" by
//     hand does not let a second run in.
//   - on the file "tevanor.lock" of the working directory, which runs of
//     earlier versions lock too, and which a network file system locks on
//     its server (see below).
// A second run started meanwhile finds a lock taken and ends at once with
// exit status 75 (kStopBusy), having changed nothing, so that it can
// neither take the first run's live journal for one a killed run left nor
// write the files the first run is writing.
//
// The run that holds the locks removes "tevanor.lock" at every end of the
// run it controls: the normal end calls release_run_lock, every stop ends
// through the exit handler that lock_working_directory registers. A run
// that is killed leaves the file behind, unlocked (the system drops the
// locks with the process), and the next run takes it as usual. Since the
// holder removes the file, a run that has locked a file checks that the
// name still names it, and tries again when it does not: a lock on a file
// the name no longer names guards nothing.
//
// The lock file is checked again before each frame and before a journal
// is recovered (keep_run_lock): when the name no longer names the locked
// file (removed or replaced by hand), the run locks the file it names now,
// creating it when it is missing, so that the file is locked again for
// the runs that look only at it; when another run holds that file, this
// run stops before the frame, with exit status 75.
//
// What this guards:
//   - A local file system: both locks. Runs of this version are kept out
//     whatever happens to "tevanor.lock"; runs of earlier versions, which
//     lock only the file, are kept out while it is in place.
//   - A network file system (NFS): the system emulates flock on a file
//     with a byte-range lock held on the server, which needs the file open
//     for writing (it is opened so), so "tevanor.lock" keeps out runs on
//     every node while it is in place and the file system's locking works
//     (without working locks there is no guard at all). A directory cannot
//     be opened for writing and is locked on the node only: it keeps out
//     runs on the same node even when "tevanor.lock" is removed or
//     replaced, but not runs on other nodes. A run on another node that
//     comes in after "tevanor.lock" was removed by hand is found by the
//     first run's check before its next frame while it still holds the
//     new file (the first run then stops with 75); one that has come and
//     gone by then is not seen.
//   - Only runs of tevanor: nothing stops other programs writing there.
#pragma once

#include <string_view>

namespace tevanor {

inline constexpr std::string_view kRunLockFile = "tevanor.lock";

// Takes the locks. Another run holding one ends this run with
//   tevanor: another run is working in this directory (the directory is
//   locked); this run changes nothing
// or, for the file,
//   tevanor: another run is working in this directory ("tevanor.lock" is
//   locked); this run changes nothing
// and exit status 75; a lock file that cannot be created or locked for
// another reason ends it with the system's reason (exit status 127). A
// directory that cannot be locked (a file system without locks on
// directories) leaves the lock file alone to guard it.
void lock_working_directory();

// Checks that "tevanor.lock" still names the locked file, and locks the
// file it names now when it does not (a note on the error stream says so).
// Another run holding that file ends this run with
//   tevanor: another run is working in this directory ("tevanor.lock" was
//   removed or replaced while this run held it, and the other run holds
//   it now); this run stops here
// and exit status 75. A no-op when the run holds no lock.
void keep_run_lock();

// Removes "tevanor.lock" and drops the locks; a no-op when no lock is held.
// The normal end calls it before it ends the process without the exit
// handlers.
void release_run_lock();

}  // namespace tevanor
