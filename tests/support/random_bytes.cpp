/*
 * Copies 32-bit words from the generator into an uninitialised array; the one-argument overload
 * just passes the process-wide generator.
 */
#include "support/random_bytes.h"

#include <cstring>

namespace cuivrane::test {

QByteArray random_bytes(int size, QRandomGenerator& rng) {
    QByteArray data(size, Qt::Uninitialized);
    for (int i = 0; i + 4 <= size; i += 4) {
        const quint32 v = rng.generate();
        memcpy(data.data() + i, &v, 4);
    }
    return data;
}

QByteArray random_bytes(int size) { return random_bytes(size, *QRandomGenerator::global()); }

}  // namespace cuivrane::test
