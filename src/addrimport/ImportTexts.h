#pragma once
#include "core/StringIds.h"   // the address book's column headers, reused for the same fields

// String ids of the address import program (texts in the program's string tables).
namespace addrimport {

enum : unsigned {
    IDS_TITLE = 61900,
    IDS_OPEN_CAPTION = 61901,
    IDS_OPEN_FILTER = 61902,
    IDS_LINE = 61903,
    IDS_CANNOT_READ = 61904,
    IDS_NO_CONTACTS = 61905,
    IDS_END_WITHOUT_BEGIN = 61906,
    IDS_BEGIN_WITHOUT_END = 61907,
    IDS_OUTSIDE_CARD = 61908,
    IDS_NO_COLON = 61909,
    IDS_BAD_QP = 61910,
    IDS_UNKNOWN_CHARSET = 61911,
    IDS_BAD_TEXT = 61912,
    IDS_BAD_VERSION = 61913,
    IDS_OPEN_QUOTE = 61914,
    IDS_AFTER_QUOTE = 61915,
    IDS_FIELD_COUNT = 61916,
    IDS_NO_COLUMNS = 61917,
    IDS_QUOTE_INSIDE = 61918,
    IDS_NESTED_BEGIN = 61919,
    IDS_SUMMARY = 61920,
    IDS_ADD = 61921,
    IDS_KNOWN = 61922,
    IDS_STATUS = 61923,
    IDS_ADDRESS = 61924,
    IDS_NOTES = 61925,
    IDS_DONE = 61926,
    IDS_NOTHING_NEW = 61927,
    IDS_DB_FAILED = 61928,
    IDS_NAME = 61929,
    IDS_SUMMARY_NAMED = 61930,
    IDS_DONE_NAMED = 61931,
    IDS_OK = 61932,
    IDS_CANCEL = 61933,
    IDS_DB_READ = 61934,
    IDS_SUMMARY_KNOWN = 61935,
};

}   // namespace addrimport
