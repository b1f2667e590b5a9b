#include "FuzzCheck.h"

#include "Connections/TrainerConnection/TrainerText.h"

// The texts a trainer sends: its advertised name (as BlueZ's UTF-8 and as raw UTF-16), its firmware
// revision, and an address typed or stored as text.
namespace {

void checkName(const QString& advertised)
{
    const std::optional<QString> name = TrainerText::displayName(advertised);
    if (!name)
        return;
    FUZZ_CHECK(!name->isEmpty() && name->size() <= TrainerText::maximumNameLength);
    FUZZ_CHECK(*name == name->simplified());
    // Cut only between whole characters; a lone surrogate in the input (BlueZ's UTF-8 has none) may stay.
    if (advertised.isValidUtf16())
        FUZZ_CHECK(name->isValidUtf16());
    for (const QChar c : *name)
        FUZZ_CHECK(c.category() != QChar::Other_Control && c.category() != QChar::Other_Format);
    FUZZ_CHECK(TrainerText::displayName(*name) == name);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput input(data, size);
    const std::uint8_t mode = input.byte();
    const QByteArrayView rest = input.rest();
    switch (mode % 3) {
    case 0:
        checkName(QString::fromUtf8(rest));
        checkName(QString(reinterpret_cast<const QChar*>(rest.data()), rest.size() / 2));
        break;
    case 1: {
        const std::optional<QString> firmware = TrainerText::firmware(rest);
        if (firmware) {
            QByteArrayView unpadded = rest;
            while (!unpadded.isEmpty() && unpadded.back() == '\0')
                unpadded.chop(1);
            // The trainer's text character for character (a leading byte-order mark dropped, as
            // fromUtf8 drops it), with what must not be shown blanked.
            const QString sent = QString::fromUtf8(unpadded);
            FUZZ_CHECK(firmware->size() == sent.size());
            for (qsizetype i = 0; i < sent.size(); ++i) {
                const QChar c = (*firmware)[i];
                FUZZ_CHECK(c == sent[i] || c == u' ');
                FUZZ_CHECK(c.category() != QChar::Other_Control && c.category() != QChar::Separator_Line &&
                           c.category() != QChar::Separator_Paragraph);
                FUZZ_CHECK(!(c.unicode() >= 0x202A && c.unicode() <= 0x202E) &&
                           !(c.unicode() >= 0x2066 && c.unicode() <= 0x2069));
            }
        }
        break;
    }
    case 2: {
        const std::optional<QString> address = TrainerText::bluetoothAddress(QString::fromUtf8(rest));
        if (address) {
            FUZZ_CHECK(address->size() == 17 && *address == address->toUpper());
            FUZZ_CHECK(*address != QLatin1String("00:00:00:00:00:00"));
            FUZZ_CHECK(TrainerText::bluetoothAddress(*address) == address);
        }
        break;
    }
    }
    return 0;
}
