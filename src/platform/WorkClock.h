#pragma once

#include <QtGlobal>

// The processor time the calling thread has used, in nanoseconds: the work it has done. A busy
// machine stretches the wall-clock time a piece of work takes, not this, so work sized by it
// comes out the same however many other programs share the processors.
namespace WorkClock {

qint64 threadNanoseconds();

} // namespace WorkClock
