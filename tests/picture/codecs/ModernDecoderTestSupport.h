#pragma once
// Shared pieces of the decoder tests of the modern formats: decoding a file through the front end
// into a short result text, and a table of refusals, each file with the exact message it gets.

#include "picture/PictureLoader.h"
#include "platform/Errors.h"

#include "TestEnv.h"
#include "ToolRun.h"

#include <gtest/gtest.h>

#include <vector>

namespace orvanta::test {

// "WIDTHxHEIGHT" of the decoded picture, or the message of the refusal. upright: the request
// asks for the picture as the camera was held; *fullSize receives the size the decoder reports.
inline QString DecodeResult(const QString &file, TBitmap32 &bitmap, bool upright = false,
                            PictureSize *fullSize = nullptr) {
    DecodeRequest request;
    request.Upright = upright;
    PictureSize full;
    try {
        LoadPictureFile(file, bitmap, request, full);
    } catch (const OrvantaError &e) {
        return e.Message();
    }
    if (fullSize)
        *fullSize = full;
    return QStringLiteral("%1x%2").arg(bitmap.Width()).arg(bitmap.Height());
}

struct Refusal {
    const char *name;
    QByteArray bytes;
    QString message;
};

// Writes each case's bytes to `file` in turn and decodes it: each must be refused with its message.
inline void ExpectRefusals(const QString &file, const std::vector<Refusal> &cases) {
    for (const Refusal &c : cases) {
        ASSERT_TRUE(WriteBytes(file, c.bytes)) << c.name;
        TBitmap32 bitmap;
        EXPECT_EQ(DecodeResult(file, bitmap), c.message) << c.name;
    }
}

} // namespace orvanta::test
