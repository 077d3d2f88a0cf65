#pragma once
#include <QByteArray>
#include <QString>

#include <string>
#include <utility>
#include <vector>

class IRemoteHost;

// The remote's operations over the panel's logic, without HTTP: each takes what a request
// carries and gives a status and a JSON body. Names, texts and the rules of an edit are those of
// vrkctl show and set; an edit goes through the records' setters, whose change marks send it.
class CRemoteApi
{
public:
    struct Reply
    {
        int status = 200;
        QByteArray body; // JSON
    };
    using Values = std::vector<std::pair<std::string, std::string>>;

    explicit CRemoteApi(IRemoteHost& host) : m_host(host) {}

    Reply Device() const;
    Reply Parameters() const;
    // A JSON object of names to values: all taken or none (400 with the messages).
    // `changed` receives the names given with the texts they now have.
    Reply Patch(const QByteArray& body, Values* changed = nullptr);
    Reply Programs() const;
    // Runs the recall or the store to its end (the panel's transfer wait runs the event loop).
    Reply Recall(int program);
    Reply Store(int program, const QByteArray& body);
    Reply Curves(const QString& channel) const;

    // The device object of Device(), for the live messages.
    QByteArray DeviceObject() const;
    // Whether a change may be made now; an error reply when not.
    bool MayChange(Reply& refusal, bool program) const;

    static Reply Error(int status, const std::string& message);
    static void AppendString(QByteArray& out, std::string_view text);
    // {"name":"text",...} in the given order.
    static QByteArray ObjectOf(const Values& values);

private:
    IRemoteHost& m_host;
};
