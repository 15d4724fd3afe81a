// Work run behind the frame.
//
// A product whose inputs no later step of the frame changes can be written
// on a helper thread while the frame goes on with the next steps: its
// records are then encoded and handed to the system beside the next
// product's computation, and the files of two products are written at the
// same time. The helper runs its parallel loops on a team of two threads
// (one on a run of fewer than eight) and the frame's own loops take as many
// fewer until the work is waited for; the work computes what it would have
// computed in the frame, so every output stays the same. The frame's
// largest loops (run_frame_loop) take the team's threads back whenever
// they are free: while they wait at the gate, and once the work has ended.
//
// A stop in the work (a write that fails) does not end the process on the
// helper's threads: they come to rest and the stop is kept; the frame makes
// it at its next open, write or close of an output file, or when it waits
// for the work, with the same line and exit status, so the run ends with
// its first failure. A stop of the frame itself first lets the work come to
// rest. Either way nothing is being written when the run ends, so the
// frame's files can be put back.
//
// An allocation that fails on the frame's threads (operator new, a field
// block) first lets the work come to rest in the same way, then throws
// std::bad_alloc: the frame's arrays the work reads go while the failure
// is passed up to the run's end. A thread that cannot be created for the
// helper ends the run (exit status 127).
#pragma once

#include <cstddef>
#include <functional>

namespace tevanor {

// Starts `work` on the helper thread; on a run of one thread the work is
// kept and runs when it is waited for. Work started earlier must have been
// waited for.
void run_behind_frame(std::function<void()> work);

// Waits for the work started last, if any; a stop in it stops the run here.
void wait_behind_frame();

// A step of the frame that the work behind it may wait for: the frame
// closes the gate before it starts the work and opens it once the step is
// done, and the work waits at the gate before it reads what the step
// makes. A stop of the frame opens the gate, so that the work can come to
// rest.
void close_frame_gate();
void open_frame_gate();
void wait_at_frame_gate();

// The other way round: the work reports how many parts of it are done,
// and the frame waits until the parts it needs are. The wait ends too when
// the work has ended or come to rest (a stop in it is then made where the
// frame waits for the work); on a run of one thread the kept work runs
// there, whole.
void report_work_progress(int parts);
void wait_for_work_progress(int parts);

// A loop of the frame over `count` independent items, taken `chunk` at a
// time (the last chunk shorter) by the frame's threads and by every
// thread of the helper's team that does no work of its own meanwhile: one
// that waits at the gate, or the whole team once the work behind the
// frame has ended and the frame has not yet waited for it. Threads of the
// team that come free while the loop runs join it then. `body(first,
// last, worker)` does items first..last-1; `worker`, below
// frame_loop_workers(), tells the threads apart (for scratch of their
// own), and the same worker never runs two chunks at once. So an item's
// result must not depend on who computes it, or when. The body must not
// stop the run; an exception it throws is thrown again from the loop once
// every chunk begun has ended (later chunks are passed over).
using FrameLoopBody = std::function<void(std::size_t first, std::size_t last, int worker)>;
void run_frame_loop(std::size_t count, std::size_t chunk, const FrameLoopBody& body);

// run_frame_loop an item at a time: `item(i, worker)` for every item i
// (0-based) of each chunk a worker takes.
template <typename Item>
void run_frame_items(std::size_t count, std::size_t chunk, Item&& item) {
  run_frame_loop(count, chunk, [&item](std::size_t first, std::size_t last, int worker) {
    for (std::size_t i = first; i < last; ++i) item(i, worker);
  });
}

// How many workers the frame's next loop can have, at most.
int frame_loop_workers();

}  // namespace tevanor
