#include "addrimport/ContactFileReader.h"
#include "addrimport/ImportTexts.h"
#include "platform/strings/StringTable.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace addrimport;
using vl::strings::LoadString;

namespace {

struct Expected {
    QString name, phone, mobile, homePhone, fax, email, address, notes;
    int line;
};

void ExpectContacts(const QString& file, const QList<Expected>& expected)
{
    SCOPED_TRACE(file.toStdString());
    const ContactFile read = ReadContactFile(QStringLiteral(ADDRIMPORT_DATA "/") + file);
    ASSERT_TRUE(read.ok) << read.error.Message().toStdString();
    ASSERT_EQ(read.contacts.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const ImportContact& c = read.contacts[i];
        const Expected& e = expected[i];
        SCOPED_TRACE(e.name.toStdString());
        EXPECT_EQ(c.name, e.name);
        EXPECT_EQ(c.phone, e.phone);
        EXPECT_EQ(c.mobile, e.mobile);
        EXPECT_EQ(c.homePhone, e.homePhone);
        EXPECT_EQ(c.fax, e.fax);
        EXPECT_EQ(c.email, e.email);
        EXPECT_EQ(c.address, e.address);
        EXPECT_EQ(c.notes, e.notes);
        EXPECT_EQ(c.line, e.line);
    }
}

}   // namespace

// WHEN a phone's vCard 2.1 export is read THEN quoted-printable values with soft line breaks and
// their CHARSET (UTF-8 and an old phone's EUC-KR) become Korean text, bare TYPE values choose the
// number's field, the fax goes to Fax, and the indented base64 photo is passed over.
TEST(ContactReaderTest, ReadsPhoneVCard21)
{
    ExpectContacts("phone21.vcf",
                   {{"김철수", "031-777-8888", "010-1234-5678", "02-555-0101", "031-777-8889", "kim@example.com",
                     "테헤란로 123, 서울, 06236", "회의 메모: 3층 회의실", 1},
                    {"이순신", "", "011-222-3333", "", "", "", "", "", 17}});
}

// WHEN a desktop address book's vCard 3.0 export is read THEN folded lines are joined, escapes
// undone, TYPE lists and grouped properties understood, and ORG kept in the notes.
TEST(ContactReaderTest, ReadsDesktopVCard30)
{
    ExpectContacts("desktop30.vcf",
                   {{"John Smith", "+1 555 010 3000", "+1 555 010 2000", "", "", "john.smith@example.org",
                     "Suite 5, 1 Main St., Springfield, IL, 62701, USA",
                     "Acme, Inc. Sales\nMet at the fair; call after 3pm.\nPrefers e-mail over long phone calls.", 1},
                    {"박영희", "02-333-5555", "010-9999-0000", "02-333-4444", "", "", "", "", 15}});
}

// WHEN a mail program's vCard 4.0 export is read THEN tel: URIs lose their scheme and parameters,
// quoted TYPE lists and PREF are honoured, and a tab-folded note is joined.
TEST(ContactReaderTest, ReadsMailVCard40)
{
    ExpectContacts("mail40.vcf", {{"Maria Souza", "", "+55-11-91234-5678", "+55-11-3333-4444", "", "maria.souza@example.net", "Rua das Flores, 10, São Paulo, SP, 01000-000, Brasil", "Cliente desde 2019, prefere ligações pela manhã.", 1}});
}

// WHEN a CSV with a byte-order mark, Korean names and quoted fields with commas, doubled quotes and
// a line break is read THEN each row is one contact, named by the line it starts on.
TEST(ContactReaderTest, ReadsCsvWithQuotedFields)
{
    ExpectContacts("contacts.csv", {{"최민수", "02-123-4567", "010-1111-2222", "", "", "choi@example.kr", "서울시 강남구 역삼동, 101동 202호", "별명 \"민이\", 주말에 연락", 2}, {"정, 수진", "", "010-3333-4444", "031-222-1111", "", "", "", "첫 줄\n둘째 줄", 3}, {"한지민", "", "", "", "", "han@example.kr", "", "", 6}});
}

// WHEN CSV headers come from other address programs THEN their columns are understood: family and
// given names put together, typed phone columns, semicolon separators.
TEST(ContactReaderTest, UnderstandsOtherCsvHeaders)
{
    const struct {
        QByteArray text;
        QString name, phone, mobile, home, email;
    } cases[] = {
        {"성,이름,휴대폰,전자메일주소\n홍,길동,010-1000-2000,hong@example.kr\n", "홍길동", "", "010-1000-2000", "", "hong@example.kr"},
        {"Given Name,Family Name,Phone 1 - Type,Phone 1 - Value,Phone 2 - Type,Phone 2 - Value,E-mail 1 - Value\n"
         "Ana,Lima,Home,11 3000-1000,Mobile,11 99000-1000 ::: 11 98000-1000,ana@example.com\n",
         "Ana Lima", "", "11 99000-1000", "11 3000-1000", "ana@example.com"},
        {"Nome;Sobrenome;Telefone celular;Telefone comercial\nJoão;Silva;11 97777-0000;11 2222-0000\n",
         "João Silva", "11 2222-0000", "11 97777-0000", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const ContactFile read = ReadContactBytes(c.text);
        ASSERT_TRUE(read.ok) << read.error.Message().toStdString();
        ASSERT_EQ(read.contacts.size(), 1);
        EXPECT_EQ(read.contacts[0].name, c.name);
        EXPECT_EQ(read.contacts[0].phone, c.phone);
        EXPECT_EQ(read.contacts[0].mobile, c.mobile);
        EXPECT_EQ(read.contacts[0].homePhone, c.home);
        EXPECT_EQ(read.contacts[0].email, c.email);
    }
}

// WHEN a file is malformed THEN reading stops with no contacts and the line to blame and its reason.
TEST(ContactReaderTest, MalformedFilesNameTheLine)
{
    const struct {
        QByteArray text;
        int line;
        QString reason;
    } cases[] = {
        {QByteArray(), 0, LoadString(IDS_NO_CONTACTS)},
        {"BEGIN:VCARD\nVERSION:3.0\nFN:A\nEND:VCARD\nEND:VCARD\n", 5, LoadString(IDS_END_WITHOUT_BEGIN)},
        {"BEGIN:VCARD\nVERSION:3.0\nFN:A\nEND:VCARD\nstray text\n", 5, LoadString(IDS_OUTSIDE_CARD)},
        {"BEGIN:VCARD\nVERSION:3.0\nFN:A\nEND:VCARD\nBEGIN:VCARD\nFN:B\n", 5, LoadString(IDS_BEGIN_WITHOUT_END)},
        {"BEGIN:VCARD\nFN:A\nBEGIN:VCARD\nFN:B\nEND:VCARD\n", 3, LoadString(IDS_NESTED_BEGIN)},
        {"BEGIN:VCARD\nVERSION:3.0\nFN:A\nTEL 010-1234\nEND:VCARD\n", 4, LoadString(IDS_NO_COLON)},
        {"BEGIN:VCARD\nVERSION:2.1\nFN;CHARSET=X-NOSUCH:A\nEND:VCARD\n", 3, LoadString(IDS_UNKNOWN_CHARSET).arg("X-NOSUCH")},
        {"BEGIN:VCARD\nVERSION:3.0\nFN:\xB1\xE8\nEND:VCARD\n", 3, LoadString(IDS_BAD_TEXT).arg("UTF-8")},
        {"BEGIN:VCARD\nVERSION:5.0\nFN:A\nEND:VCARD\n", 2, LoadString(IDS_BAD_VERSION).arg("5.0")},
        {"Name,Phone\n\"A\"x,1\n", 2, LoadString(IDS_AFTER_QUOTE)},
        {"Name,Phone\nA \"B\",1\n", 2, LoadString(IDS_QUOTE_INSIDE)},
        {"Name,Phone\nA,1\n\"B,\nC\",2,3\n", 3, LoadString(IDS_FIELD_COUNT).arg(3).arg(2)},
        {"Colour,Size\nred,9\n", 1, LoadString(IDS_NO_COLUMNS)},
        {"이름,전화\n홍길동,1\n\xC8\xAB\xB1,2\n", 3, LoadString(IDS_BAD_TEXT).arg("UTF-8")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const ContactFile read = ReadContactBytes(c.text);
        EXPECT_FALSE(read.ok);
        EXPECT_TRUE(read.contacts.isEmpty());
        EXPECT_EQ(read.error.line, c.line);
        EXPECT_EQ(read.error.text, c.reason);
    }
    // The fixtures: the second card's cut quoted-printable, and the CSV's open quote.
    EXPECT_EQ(ReadContactFile(ADDRIMPORT_DATA "/broken.vcf").error.Message(),
              LoadString(IDS_LINE).arg("9", LoadString(IDS_BAD_QP)));
    EXPECT_EQ(ReadContactFile(ADDRIMPORT_DATA "/broken.csv").error.Message(),
              LoadString(IDS_LINE).arg("3", LoadString(IDS_OPEN_QUOTE)));
}
