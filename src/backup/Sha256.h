#pragma once

#include <QByteArrayView>
#include <QString>
#include <memory>

namespace dvk {

// SHA-256 of an archive's files, fed in pieces. Through libcrypto, which uses
// the processor's own instructions: several times as fast as Qt's, and the
// backup and the restore hash every byte of the data.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256 &) = delete;
    Sha256 &operator=(const Sha256 &) = delete;

    void add(QByteArrayView data);
    // Lower-case hex of everything added; the hash is spent.
    QString hex();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace dvk
