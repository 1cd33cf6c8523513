/*
 * Checks the text caughtUnoErrorText gives for a caught UNO exception: the exception's own message
 * when it has one, otherwise its full UNO type name.
 */
#include "office/office_uno.h"

#include <com/sun/star/io/IOException.hpp>
#include <com/sun/star/lang/DisposedException.hpp>

#include <gtest/gtest.h>

namespace pictavo::office {
namespace {

// The value is thrown and caught as the base css::uno::Exception, so the text is taken through a
// base-class reference, as it is at a real catch site.
template <class Failure>
std::string textOfThrown(const Failure& failure) {
    try {
        throw failure;
    } catch (const css::uno::Exception& e) {
        return caughtUnoErrorText(e);
    }
}

TEST(UnoErrorText, AFailureWithoutAMessageIsNamedByItsType) {
    EXPECT_EQ(textOfThrown(css::io::IOException()), "com.sun.star.io.IOException");
    EXPECT_EQ(textOfThrown(css::lang::DisposedException()), "com.sun.star.lang.DisposedException");
    EXPECT_EQ(textOfThrown(css::io::IOException("the disk is full")), "the disk is full");
}

}  // namespace
}  // namespace pictavo::office
