// libFuzzer entry over what another program sends to one of our windows: the endpoint's frames,
// arriving in pieces of any size, and the dial-request record a copy-data frame carries.
#include "core/DialRequest.h"
#include "platform/ipc/IpcDetail.h"

#include <cstring>

namespace {

void ReadRecord(const QByteArray& payload)
{
    DialRequestFields fields;
    ReadDialRequest(payload, &fields);
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    namespace detail = vl::ipc::detail;
    if (size == 0)
        return 0;
    const QByteArray input(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    if (data[0] & 0x80) {
        // The input as a record's start, the rest zero, as the command it names or as a dial.
        QByteArray record = input.left(sizeof(DialRequestRecord));
        record.append(QByteArray(qsizetype(sizeof(DialRequestRecord)) - record.size(), '\0'));
        ReadRecord(record);
        const std::int32_t dial = DIALREQ_DIAL;
        std::memcpy(record.data(), &dial, sizeof dial);
        ReadRecord(record);
        ReadRecord(input);
        return 0;
    }
    // The stream cut into pieces of the size the first byte names.
    const qsizetype piece = (data[0] & 0x7f) + 1;
    QByteArray buffer;
    for (qsizetype at = 0; at < input.size(); at += piece) {
        buffer += input.mid(at, piece);
        for (;;) {
            detail::Frame frame;
            const detail::Parse r = detail::takeFrame(buffer, frame);
            if (r != detail::Parse::Ok) {
                if (r == detail::Parse::Malformed)
                    return 0;   // the connection is dropped
                break;
            }
            if (frame.kind == detail::Kind::CopyData)
                ReadRecord(frame.data);
        }
    }
    return 0;
}
