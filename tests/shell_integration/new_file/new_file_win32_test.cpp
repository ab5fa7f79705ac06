// Under Wine: create_new_file's system side in a scratch folder, with a ShellNew template
// registered for the test, and a file that appears between the free-name check and the
// creation.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/paths.h"
#include "base/text_encoding.h"
#include "shell_integration/new_file/new_file.h"
#include "shell_integration/new_file/zip_reader.h"

namespace pinnacove::new_file {
namespace {

namespace fs = std::filesystem;

class ScratchFolder {
public:
    ScratchFolder() {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        m_path = fs::path(temp) / (L"pinnacove-new-file-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                   std::to_wstring(GetTickCount64()) + L"-" + std::to_wstring(s_next++));
        fs::create_directories(m_path);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    const fs::path& Path() const { return m_path; }
    std::string Utf8() const { return PathToUtf8(m_path); }

private:
    static inline int s_next = 0;
    fs::path m_path;
};

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteAll(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The system platform with one change: the first name found free is taken by "another
// program" right after the check.
class RacingPlatform final : public NewFilePlatform {
public:
    explicit RacingPlatform(NewFilePlatform& inner) : m_inner(inner) {}
    bool IsFolder(const std::string& path) override { return m_inner.IsFolder(path); }
    bool IsFile(const std::string& path) override { return m_inner.IsFile(path); }
    bool Exists(const std::string& path) override {
        const bool taken = m_inner.Exists(path);
        if (!taken && !m_raced) {
            m_raced = true;
            WriteAll(PathFromUtf8(path), "keep me");
        }
        return taken;
    }
    std::optional<std::string> DesktopFolder() override { return m_inner.DesktopFolder(); }
    std::optional<std::string> ProfileFolder() override { return m_inner.ProfileFolder(); }
    CreateAttempt MakeFolder(const std::string& path) override { return m_inner.MakeFolder(path); }
    CreateAttempt MakeFile(const std::string& path, std::string_view bytes) override {
        return m_inner.MakeFile(path, bytes);
    }
    CreateAttempt CopyTemplate(const std::string& source, const std::string& path) override {
        return m_inner.CopyTemplate(source, path);
    }
    std::optional<std::string> ReadClassesRootText(const std::string& key, const std::string& value) override {
        return m_inner.ReadClassesRootText(key, value);
    }
    std::optional<std::string> Environment(const std::string& name) override { return m_inner.Environment(name); }

private:
    NewFilePlatform& m_inner;
    bool m_raced = false;
};

TEST(NewFileWin32, TextAndFolderTwiceAreNumbered) {
    ScratchFolder folder;
    NewFilePlatform& system = SystemNewFilePlatform();
    const std::pair<const char*, std::pair<std::string, std::string>> kinds[] = {
        {"text", {"新建文本文档.txt", "新建文本文档 (2).txt"}},
        {"folder", {"新建文件夹", "新建文件夹 (2)"}},
    };
    for (const auto& [kind, names] : kinds) {
        auto first = CreateNewFile(kind, folder.Utf8(), system);
        auto second = CreateNewFile(kind, folder.Utf8(), system);
        ASSERT_TRUE(first) << first.error();
        ASSERT_TRUE(second) << second.error();
        EXPECT_EQ(first->name, names.first);
        EXPECT_EQ(second->name, names.second);
        EXPECT_EQ(PathFromUtf8(second->path), folder.Path() / PathFromUtf8(names.second));
        EXPECT_TRUE(fs::exists(PathFromUtf8(first->path)));
        EXPECT_TRUE(fs::exists(PathFromUtf8(second->path)));
    }
    EXPECT_TRUE(fs::is_directory(folder.Path() / PathFromUtf8("新建文件夹 (2)")));
    EXPECT_EQ(fs::file_size(folder.Path() / PathFromUtf8("新建文本文档 (2).txt")), 0U);
}

TEST(NewFileWin32, AFileThatAppearsAfterTheCheckIsKept) {
    ScratchFolder folder;
    RacingPlatform racing(SystemNewFilePlatform());
    auto created = CreateNewFile("text", folder.Utf8(), racing);
    ASSERT_TRUE(created) << created.error();
    EXPECT_EQ(created->name, "新建文本文档 (2).txt");
    EXPECT_EQ(ReadAll(folder.Path() / PathFromUtf8("新建文本文档.txt")), "keep me");
    EXPECT_EQ(fs::file_size(PathFromUtf8(created->path)), 0U);
}

TEST(NewFileWin32, SystemExclusiveCreationRefusesTakenNames) {
    ScratchFolder folder;
    NewFilePlatform& system = SystemNewFilePlatform();
    const std::string file = PathToUtf8(folder.Path() / "taken.txt");
    WriteAll(PathFromUtf8(file), "original");
    EXPECT_EQ(system.MakeFile(file, "new").outcome, CreateOutcome::kAlreadyExists);
    EXPECT_EQ(system.MakeFolder(file).outcome, CreateOutcome::kAlreadyExists);
    EXPECT_EQ(system.CopyTemplate(file, file).outcome, CreateOutcome::kAlreadyExists);
    EXPECT_EQ(ReadAll(PathFromUtf8(file)), "original");
    // A copy whose source is missing fails and leaves nothing behind.
    const std::string target = PathToUtf8(folder.Path() / "copy.docx");
    const CreateAttempt missing = system.CopyTemplate(PathToUtf8(folder.Path() / "missing.docx"), target);
    EXPECT_EQ(missing.outcome, CreateOutcome::kFailed);
    EXPECT_NE(missing.error.find("(os error"), std::string::npos) << missing.error;
    EXPECT_FALSE(fs::exists(PathFromUtf8(target)));
    // The folder creation makes the missing parents.
    const std::string nested = PathToUtf8(folder.Path() / "a" / "b" / "c");
    EXPECT_EQ(system.MakeFolder(nested).outcome, CreateOutcome::kCreated);
    EXPECT_TRUE(fs::is_directory(PathFromUtf8(nested)));
}

// Registers ".<ext>\ShellNew\FileName" for the length of a test and removes it afterwards.
class RegisteredTemplate {
public:
    RegisteredTemplate(const std::wstring& extension, const std::wstring& fileName) : m_key(L"." + extension) {
        HKEY created = nullptr;
        m_ok = RegCreateKeyExW(HKEY_CLASSES_ROOT, (m_key + L"\\ShellNew").c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                               &created, nullptr) == ERROR_SUCCESS;
        if (!m_ok) return;
        m_ok = RegSetValueExW(created, L"FileName", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(fileName.c_str()),
                              static_cast<DWORD>((fileName.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
        RegCloseKey(created);
    }
    ~RegisteredTemplate() { RegDeleteTreeW(HKEY_CLASSES_ROOT, m_key.c_str()); }
    bool Ok() const { return m_ok; }

private:
    std::wstring m_key;
    bool m_ok = false;
};

TEST(NewFileWin32, RegisteredDocxTemplateIsCopied) {
    ScratchFolder folder;
    ScratchFolder templates;
    WriteAll(templates.Path() / "winword.docx", "the registered template");
    SetEnvironmentVariableW(L"PINNACOVE_TEST_TEMPLATES", templates.Path().c_str());
    const RegisteredTemplate docx(L"docx", L"%PINNACOVE_TEST_TEMPLATES%\\winword.docx");
    ASSERT_TRUE(docx.Ok());

    NewFilePlatform& system = SystemNewFilePlatform();
    EXPECT_EQ(system.ReadClassesRootText(".docx\\ShellNew", "FileName"), "%PINNACOVE_TEST_TEMPLATES%\\winword.docx");
    auto created = CreateNewFile("word", folder.Utf8(), system);
    ASSERT_TRUE(created) << created.error();
    EXPECT_EQ(created->name, "新建 Microsoft Word 文档.docx");
    EXPECT_EQ(ReadAll(PathFromUtf8(created->path)), "the registered template");
}

TEST(NewFileWin32, ExcelWithoutTemplateIsTheBuiltInWorkbook) {
    ScratchFolder folder;
    NewFilePlatform& system = SystemNewFilePlatform();
    ASSERT_EQ(FindShellNewTemplate("xlsx", system), std::nullopt) << "the prefix has an Excel template";
    auto created = CreateNewFile("excel", folder.Utf8(), system);
    ASSERT_TRUE(created) << created.error();
    EXPECT_EQ(created->name, "新建 Microsoft Excel 工作表.xlsx");
    const std::string bytes = ReadAll(PathFromUtf8(created->path));
    EXPECT_EQ(bytes.size(), 2189U);
    const testing::ZipReadResult zip = testing::ReadStoredZip(bytes);
    EXPECT_EQ(zip.error, "");
    EXPECT_EQ(zip.parts.size(), 5U);
}

TEST(NewFileWin32, UnknownKindAndDesktopDefault) {
    NewFilePlatform& system = SystemNewFilePlatform();
    auto unknown = CreateNewFile("Text", std::nullopt, system);
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error(), "未知的文件类型：Text");
    // A setting that names a file falls back to the Desktop, which the prefix has.
    EXPECT_TRUE(system.DesktopFolder().has_value());
    EXPECT_FALSE(system.IsFolder(PathToUtf8(fs::path(L"C:\\windows\\win.ini"))));
}

}  // namespace
}  // namespace pinnacove::new_file
