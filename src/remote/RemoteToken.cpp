/*
 * Keeps the remote's access token in a file so that it survives restarts. LoadOrCreate reads the
 * file first and keeps its text only when it passes IsTokenText; otherwise it generates a new
 * token and writes it owner-only through WriteOwnerOnly. Requests are checked with FromBearer,
 * which takes the token out of the header, and then Matches, which compares it against the stored
 * token.
 */
#include "remote/RemoteToken.h"

#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RemoteToken {
namespace {

constexpr int kTokenBytes = 32;
// A token read from a file must carry at least 128 bits.
constexpr int kShortestToken = 22;

// Accepts the base64url alphabet only: letters, digits, '-' and '_'. At 6 bits a character, 22
// characters carry 132 bits.
bool IsTokenText(const QByteArray& text)
{
    if (text.size() < kShortestToken) return false;
    for (const char c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') return false;
    return true;
}

bool WriteOwnerOnly(const QString& path, const QByteArray& token, QString* error)
{
    const QByteArray local = QFile::encodeName(path);
    // O_TRUNC empties an existing file, so a longer old token leaves no tail behind the new line.
    const int fd = ::open(local.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (error) *error = path + ": " + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // An existing file keeps its mode through O_CREAT: make it the owner's alone.
    const QByteArray line = token + '\n';
    const bool written = ::fchmod(fd, 0600) == 0 &&
                         ::write(fd, line.constData(), size_t(line.size())) == line.size();
    // errno is taken before close, which may change it, so the message names the failure of fchmod
    // or write.
    const int saved = errno;
    ::close(fd);
    if (!written && error) *error = path + ": " + QString::fromLocal8Bit(std::strerror(saved));
    return written;
}

} // namespace

QByteArray Generate()
{
    // 8 words of 4 bytes make the 32 bytes. Unpadded base64url of 256 bits needs ceil(256 / 6) =
    // 43 characters.
    std::array<quint32, kTokenBytes / 4> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    return QByteArray(reinterpret_cast<const char*>(words.data()), kTokenBytes)
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QByteArray LoadOrCreate(const QString& path, QString* error)
{
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        // Only the first 256 bytes are read, trimmed of the newline that WriteOwnerOnly appends. A
        // missing or unreadable file, or text that fails IsTokenText, is overwritten with a new
        // token.
        const QByteArray kept = file.read(256).trimmed();
        if (IsTokenText(kept)) return kept;
    }
    const QByteArray token = Generate();
    if (!WriteOwnerOnly(path, token, error)) return {};
    return token;
}

bool Matches(const QByteArray& given, const QByteArray& token)
{
    if (token.isEmpty()) return false;
    // Every byte of the longer one is looked at, whatever differs first.
    const qsizetype length = std::max(given.size(), token.size());
    // Unequal lengths count as a difference from the start, and the shorter side is read as zeros.
    // For "ab" against "abc" the loop still runs 3 times and the result is false.
    unsigned difference = given.size() == token.size() ? 0u : 1u;
    for (qsizetype i = 0; i < length; ++i) {
        const auto a = static_cast<unsigned char>(i < given.size() ? given[i] : 0);
        const auto b = static_cast<unsigned char>(i < token.size() ? token[i] : 0);
        difference |= unsigned(a ^ b);
    }
    return difference == 0;
}

QByteArray FromBearer(const QByteArray& header)
{
    const QByteArray value = header.trimmed();
    // The scheme is compared in lower case, so "BEARER x" is accepted. The value is trimmed first,
    // so "Bearer " with nothing after it shrinks to 6 characters and is rejected by the length
    // test.
    constexpr char kScheme[] = "bearer ";
    if (value.size() <= qsizetype(sizeof kScheme - 1) ||
        !value.left(sizeof kScheme - 1).toLower().startsWith(kScheme))
        return {};
    return value.mid(sizeof kScheme - 1).trimmed();
}

} // namespace RemoteToken
