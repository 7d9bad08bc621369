#pragma once

// The archives a checkpoint is written and read with. Classes that keep
// model state declare save/load members taking these; only the files that
// define them include the serialisation library.
namespace cereal {
class BinaryOutputArchive;
class BinaryInputArchive;
} // namespace cereal

using CheckpointWriter = cereal::BinaryOutputArchive;
using CheckpointReader = cereal::BinaryInputArchive;
