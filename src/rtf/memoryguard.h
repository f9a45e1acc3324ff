// Room for the document model to grow. QTextDocument enlarges its tables by
// reallocation and does not survive an allocation that fails (it crashes
// rather than throwing), so catching std::bad_alloc is not enough: the readers
// stop with Status::OutOfMemory while room is still left.
#pragma once

#include <QtGlobal>

namespace rtf {

// Whether `bytes` of address space and memory could be had now. Nothing is
// touched or kept.
bool roomFor(qsizetype bytes);

// The room a document needs once `inputBytes` of input have gone into it:
// a margin for the window, its layout and the error box, plus as much again
// as a document of that size may take.
qsizetype roomToGrow(qsizetype inputBytes);

} // namespace rtf
