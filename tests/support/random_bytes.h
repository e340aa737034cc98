#pragma once
// Data that does not compress, for archives and transfers of a real size.
#include <QByteArray>
#include <QRandomGenerator>

namespace cuivrane::test {

// `size` bytes drawn from `rng` four at a time; a tail shorter than four
// bytes is left as allocated.
QByteArray random_bytes(int size, QRandomGenerator& rng);
// The same from the process's shared generator.
QByteArray random_bytes(int size);

}  // namespace cuivrane::test
