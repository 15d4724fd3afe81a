// driver/common/ holds the pieces every folder of the driver shares, at the
// bottom of its layers (run -> products -> storm -> fields -> kernels ->
// common): the run settings read once at start-up (run_settings), the
// free-format input reader they are read with (free_input), the output
// file set (output_file_set), the array type and the storage of its blocks
// (array, field_storage), the helper thread that runs work behind the frame
// (behind_frame), and the end of a run whose array cannot be allocated
// (allocation_failure). It includes no other folder of the driver.
//
// This header only documents the folder; include the header of the piece.
#pragma once
