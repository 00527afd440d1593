/*
 * Checks that asking for the application support folder returns the temporary home's path and that
 * the folder exists once asked for.
 */
#include "transcription/storagefolders.h"
#include "support/temphome.h"

#include <QDir>

#include <gtest/gtest.h>

namespace quillora {
namespace {

using StorageFoldersTest = test::TempHomeTest;

TEST_F(StorageFoldersTest, ApplicationFolderIsCreatedInsideTheDataHome)
{
    EXPECT_EQ(applicationSupportDirectory(), home.applicationFolder());
    EXPECT_TRUE(QDir(home.applicationFolder()).exists());
}

} // namespace
} // namespace quillora
