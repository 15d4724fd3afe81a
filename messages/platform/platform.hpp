// messages/platform/ holds what the libraries need of the machine and its
// runtime: the instruction sets the vector forms may use (cpu_features) and
// the thread team's guard for forked children (thread_team). Like the rest
// of messages/, it includes nothing of the other libraries.
//
// This header only documents the folder; include the header of the piece.
#pragma once
