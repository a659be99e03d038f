// The patient handout of an account, built from the bundled fonts and logo off the UI thread.
#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

namespace dormelo {

class HandoutService {
public:
    // The PDF whose QR code links a patient's app to the account; HandoutException when the
    // bundled assets cannot be read or the layout fails.
    [[nodiscard]] QCoro::Task<QByteArray> build(QString accountId) const;
};

} // namespace dormelo
