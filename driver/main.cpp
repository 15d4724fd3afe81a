// tevanor: the storm diagnostics post-processor.
#include "start_up.hpp"
#include "stop.hpp"

int main(int argc, char** argv) {
  tevanor::RunContext run = tevanor::start_up(argc, argv);
  (void)run;
  return tevanor::kStopNormal;
}
