// The settings file beside the real program, written at its close
// (SIGTERM, as the desktop closes it), keeps the access ACL it had: the
// same entries for the same users and groups, and no rights the folder's
// default ACL would hand to a new file.

#include "e2e_started_program.h"
#include "test_acl.h"

#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>

namespace
{

const QString Settings = QStringLiteral("dashwerk.settings");

} // namespace

TEST(E2ESettingsAcl, TheSettingsKeepTheirAclAtTheClose)
{
    for (const TAclCase &c : WideningAclCases) {
        SCOPED_TRACE(c.Name);
        Program app;
        ASSERT_TRUE(app.Dir.isValid());
        std::string why;
        if (!AclsWork(app.Dir.path(), why))
            GTEST_SKIP() << why;
        const QString file = app.Path(Settings);
        ASSERT_EQ(MakeWithRights(c, app.Dir.path(), file, PointSettings + "# the old settings\n"),
                  "");
        const std::string before = GetFacl(file);

        StartedProgram started(app);
        ASSERT_TRUE(started.StartAndWait()) << app.Errors();
        app.Stop();
        const std::string text = app.Read(Settings);
        EXPECT_EQ(text.find("# the old settings"), std::string::npos) << "not written anew";
        EXPECT_NE(text.find("decimalSeparator point\n"), std::string::npos) << text;
        EXPECT_EQ(GetFacl(file), before);
    }
}
