// The threads of the program's parallel loops: OpenMP, sized by
// OMP_NUM_THREADS (where the user sets no thread setting, the program's
// defaults are set before the runtime starts: one thread per usable CPU,
// a short spin). Each loop hands out independent points (columns, rows,
// planes, records) whose own order of operations is kept, so results do
// not depend on the number of threads.
#pragma once

namespace tevanor {

// After a fork the child has the forking thread only, while the OpenMP
// runtime still counts the parent's team, so the child's first parallel
// loop would wait for threads that do not exist. Once this has been
// called, every child of a later fork runs its parallel loops on its one
// thread. Calling it again changes nothing.
void guard_forked_children();

// A thread that cannot be created ends the run (exit status 127), with the
// frame's files restored. The OpenMP runtime linked from its static
// archive would print its own line and exit with status 1: there its
// calls of pthread_create are routed (the linker's --wrap, see the CMake
// files) through a function that ends the run through the failure path
// instead.

}  // namespace tevanor
