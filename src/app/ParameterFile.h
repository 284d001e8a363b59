#pragma once

// The parameter file's commands are members of TForm1 (File > Open and
// File > Save); the reading of a file's values is shared with the batch
// command.
#include "platform/ParameterReader.h"
