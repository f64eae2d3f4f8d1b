// The QEMP InitiateSession reply rules, on reply bodies alone.
#include <gtest/gtest.h>

#include <string>

#include "NurQEMPClient.h"
#include "VaskStatus.h"

namespace
{

// Passes complete reply bodies to NurQEMPClient::parseInitiateSessionReply and checks the status
// and the extracted id. The parser needs no connection, since it gets body, length and output
// buffer as arguments. This constant holds the three fixed lines, so that most rows vary only the
// fourth, which carries the id.
const std::string kHead = "Response QEMP/1.0\r\nResult:200\r\nMethod:InitiateSession\r\n";

TEST(NurQEMPClientTest, ReplyTable)
{
    struct Case {
        const char* what;
        std::string body;
        int result;
        // Compared only when the result is VASK_OK; for a malformed reply the content of the
        // buffer is left open.
        std::string id;
    };
    // The two prefixes have different limits. TransactionID takes 1 to 2048 characters,
    // nTransactionID 0 to 2047, and each limit is tested at its last valid length and one above.
    const Case cases[] = {
        {"positive reply", kHead + "TransactionID:abc\r\n", VASK_OK, "abc"},
        {"fifth line and more are ignored", kHead + "TransactionID:abc\r\nX:1\r\nY:2\r\nZ", VASK_OK, "abc"},
        {"nTransactionID", kHead + "nTransactionID:n-1\r\n", VASK_OK, "n-1"},
        {"nTransactionID may be empty", kHead + "nTransactionID:\r\n", VASK_OK, ""},
        {"TransactionID must not be empty", kHead + "TransactionID:\r\n", VASK_ERR_MALFORMED, ""},
        {"longest TransactionID", kHead + "TransactionID:" + std::string(2048, 't') + "\r\n", VASK_OK,
         std::string(2048, 't')},
        {"TransactionID too long", kHead + "TransactionID:" + std::string(2049, 't') + "\r\n",
         VASK_ERR_MALFORMED, ""},
        {"longest nTransactionID", kHead + "nTransactionID:" + std::string(2047, 'n') + "\r\n", VASK_OK,
         std::string(2047, 'n')},
        {"nTransactionID too long", kHead + "nTransactionID:" + std::string(2048, 'n') + "\r\n",
         VASK_ERR_MALFORMED, ""},
        {"result other than 200",
         "Response QEMP/1.0\r\nResult:404\r\nMethod:InitiateSession\r\nTransactionID:a\r\n",
         VASK_ERR_MALFORMED, ""},
        {"three lines", kHead, VASK_ERR_MALFORMED, ""},
        {"fourth line without CR LF", kHead + "TransactionID:abc", VASK_ERR_MALFORMED, ""},
        {"bare LF does not end a line",
         "Response QEMP/1.0\nResult:200\nMethod:InitiateSession\nTransactionID:a\n", VASK_ERR_MALFORMED, ""},
        {"wrong first line",
         "Request QEMP/1.0\r\nResult:200\r\nMethod:InitiateSession\r\nTransactionID:a\r\n",
         VASK_ERR_MALFORMED, ""},
        {"wrong method", "Response QEMP/1.0\r\nResult:200\r\nMethod:Other\r\nTransactionID:a\r\n",
         VASK_ERR_MALFORMED, ""},
        {"prefixes are case-sensitive",
         "Response QEMP/1.0\r\nresult:200\r\nMethod:InitiateSession\r\nTransactionID:a\r\n",
         VASK_ERR_MALFORMED, ""},
        {"other fourth line", kHead + "Transaction:a\r\n", VASK_ERR_MALFORMED, ""},
        {"empty body", "", VASK_ERR_MALFORMED, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        char id[NurQEMPClient::m_TRANSACTION_ID_SIZE];
        // The filler has no null byte, so an id counts as correct only if the parser wrote the
        // terminator itself. That matters most for the empty nTransactionID, where the terminator
        // is all there is to write.
        memset(id, '#', sizeof(id));
        EXPECT_EQ(NurQEMPClient::parseInitiateSessionReply(c.body.data(), c.body.size(), id), c.result);
        if (c.result == VASK_OK) {
            EXPECT_EQ(std::string(id), c.id);
        }
    }
    char id[NurQEMPClient::m_TRANSACTION_ID_SIZE];
    // A null body is rejected even when the length claims ten bytes.
    EXPECT_EQ(NurQEMPClient::parseInitiateSessionReply(nullptr, 10, id), VASK_ERR_MALFORMED);
    EXPECT_EQ(NurQEMPClient::parseInitiateSessionReply(kHead.data(), kHead.size(), nullptr),
              VASK_ERR_MALFORMED);
}

} // namespace
