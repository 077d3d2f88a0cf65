#pragma once
#include <QByteArray>
#include <QString>

// The remote's access token: random (256 bits, URL-safe text), kept owner-only in a file of
// the working directory so that a restarted server takes the same token and a page opened
// from the QR code keeps working.
namespace RemoteToken {

inline constexpr const char* kFileName = ".vrk-remote-token";

// A new token: 32 bytes of the system's random source as unpadded base64url (43 characters).
QByteArray Generate();
// The token in `path`, or a new one written there (mode 0600) when the file holds none. Empty
// with `error` set when the file can be neither read nor written.
QByteArray LoadOrCreate(const QString& path, QString* error);
// Whether `given` is `token`, in a time that does not depend on where they differ.
bool Matches(const QByteArray& given, const QByteArray& token);
// The token of an "Authorization: Bearer TOKEN" header value; empty when it is of another form.
QByteArray FromBearer(const QByteArray& header);

} // namespace RemoteToken
