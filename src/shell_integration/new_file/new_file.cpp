#include "shell_integration/new_file/new_file.h"

#include <array>
#include <vector>

#include "base/paths.h"
#include "base/text_encoding.h"
#include "base/unicode.h"

namespace pinnacove::new_file {
namespace {

constexpr std::array<NewFileKind, 5> kKinds = {{
    {"folder", "新建文件夹", "", CreatedAs::kFolder, "", Fallback::kNone},
    {"text", "新建文本文档", ".txt", CreatedAs::kEmptyFile, "", Fallback::kNone},
    {"word", "新建 Microsoft Word 文档", ".docx", CreatedAs::kTemplate, "docx", Fallback::kEmptyFile},
    {"excel", "新建 Microsoft Excel 工作表", ".xlsx", CreatedAs::kTemplate, "xlsx", Fallback::kBuiltInWorkbook},
    {"powerpoint", "新建 Microsoft PowerPoint 演示文稿", ".pptx", CreatedAs::kTemplate, "pptx", Fallback::kEmptyFile},
}};

std::string JoinPath(const std::string& folder, const std::string& name) {
    return PathToUtf8(PathFromUtf8(folder) / PathFromUtf8(name));
}

std::string FileNameOf(const std::string& path) {
    return PathToUtf8(PathFromUtf8(path).filename());
}

bool IsBlank(std::string_view text) {
    return unicode::TrimWhiteSpace(text).empty();
}

std::optional<std::string> DestinationFolder(const std::optional<std::string>& setting, NewFilePlatform& platform) {
    // Used unchanged, blanks and all; only a blank value counts as unset.
    if (setting && !IsBlank(*setting) && platform.IsFolder(*setting)) return *setting;
    if (auto desktop = platform.DesktopFolder()) return desktop;
    if (auto profile = platform.ProfileFolder()) return JoinPath(*profile, "Desktop");
    return std::nullopt;
}

CreateAttempt CreateItem(const NewFileKind& kind, const std::string& path, NewFilePlatform& platform) {
    switch (kind.createdAs) {
        case CreatedAs::kFolder:
            return platform.MakeFolder(path);
        case CreatedAs::kEmptyFile:
            return platform.MakeFile(path, {});
        case CreatedAs::kTemplate:
            if (auto source = FindShellNewTemplate(kind.templateExtension, platform))
                return platform.CopyTemplate(*source, path);
            return platform.MakeFile(path, kind.fallback == Fallback::kBuiltInWorkbook ? BuiltInWorkbook() : "");
    }
    return {CreateOutcome::kFailed, "unknown item kind"};
}

// --- The built-in workbook -------------------------------------------------------------------

constexpr std::string_view kXmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";

struct WorkbookPart {
    std::string_view name;
    std::string_view body;  // after the XML declaration
};

constexpr std::array<WorkbookPart, 5> kWorkbookParts = {{
    {"[Content_Types].xml",
     "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
     "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
     "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
     "<Override PartName=\"/xl/workbook.xml\" "
     "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
     "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
     "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
     "</Types>"},
    {"_rels/.rels",
     "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
     "<Relationship Id=\"rId1\" "
     "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
     "Target=\"xl/workbook.xml\"/>"
     "</Relationships>"},
    {"xl/workbook.xml",
     "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
     "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
     "<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets>"
     "</workbook>"},
    {"xl/_rels/workbook.xml.rels",
     "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
     "<Relationship Id=\"rId1\" "
     "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
     "Target=\"worksheets/sheet1.xml\"/>"
     "</Relationships>"},
    {"xl/worksheets/sheet1.xml",
     "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData/></worksheet>"},
}};

std::uint32_t Crc32(std::string_view bytes) {
    std::uint32_t crc = 0xFFFFFFFFU;
    for (const unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320U & (0U - (crc & 1U)));
    }
    return ~crc;
}

void Put16(std::string& out, std::uint32_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

void Put32(std::string& out, std::uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// 1980-01-01 00:00 in MS-DOS form: the earliest date a ZIP entry can carry.
constexpr std::uint32_t kDosTime = 0;
constexpr std::uint32_t kDosDate = (0U << 9) | (1U << 5) | 1U;

// The fields that the local header and the central directory entry share, from the version
// needed on.
void PutEntryFields(std::string& out, std::uint32_t crc, std::uint32_t size, std::size_t nameLength) {
    Put16(out, 10);  // version needed: stored data only
    Put16(out, 0);   // flags
    Put16(out, 0);   // method: stored
    Put16(out, kDosTime);
    Put16(out, kDosDate);
    Put32(out, crc);
    Put32(out, size);  // compressed
    Put32(out, size);  // uncompressed
    Put16(out, static_cast<std::uint32_t>(nameLength));
    Put16(out, 0);  // extra field length
}

std::string BuildWorkbook() {
    std::string archive;
    std::string directory;
    for (const WorkbookPart& part : kWorkbookParts) {
        const std::string data = std::string(kXmlDeclaration) + std::string(part.body);
        const std::uint32_t crc = Crc32(data);
        const auto size = static_cast<std::uint32_t>(data.size());
        const auto offset = static_cast<std::uint32_t>(archive.size());

        Put32(archive, 0x04034B50U);
        PutEntryFields(archive, crc, size, part.name.size());
        archive += part.name;
        archive += data;

        Put32(directory, 0x02014B50U);
        Put16(directory, 20);  // made by: MS-DOS, version 2.0
        PutEntryFields(directory, crc, size, part.name.size());
        Put16(directory, 0);  // comment length
        Put16(directory, 0);  // disk number
        Put16(directory, 0);  // internal attributes
        Put32(directory, 0);  // external attributes
        Put32(directory, offset);
        directory += part.name;
    }
    const auto directoryOffset = static_cast<std::uint32_t>(archive.size());
    archive += directory;
    Put32(archive, 0x06054B50U);
    Put16(archive, 0);  // this disk
    Put16(archive, 0);  // the directory's disk
    Put16(archive, kWorkbookParts.size());
    Put16(archive, kWorkbookParts.size());
    Put32(archive, static_cast<std::uint32_t>(directory.size()));
    Put32(archive, directoryOffset);
    Put16(archive, 0);  // comment length
    return archive;
}

std::size_t Utf16Units(std::string_view text) {
    return Utf8ToUtf16(text).size();
}

}  // namespace

const NewFileKind* FindNewFileKind(std::string_view kind) noexcept {
    for (const NewFileKind& row : kKinds) {
        if (row.kind == kind) return &row;
    }
    return nullptr;
}

std::string CandidateName(const NewFileKind& kind, std::uint64_t number) {
    std::string name(kind.base);
    if (number > kLastNumber) return name + std::string(kind.extension) + ".new";
    if (number >= 2) name += " (" + std::to_string(number) + ")";
    return name + std::string(kind.extension);
}

std::string ExpandEnvironmentReferences(std::string text,
                                        const std::function<std::optional<std::string>(const std::string&)>& lookup) {
    for (int round = 0; round < kMaxExpansionRounds; ++round) {
        const auto open = text.find('%');
        if (open == std::string::npos) break;
        const auto close = text.find('%', open + 1);
        if (close == std::string::npos) break;
        const auto value = lookup(text.substr(open + 1, close - open - 1));
        if (!value) break;
        std::string expanded = text.substr(0, open) + *value + text.substr(close + 1);
        if (Utf16Units(expanded) > kMaxExpandedUnits) break;
        text = std::move(expanded);
    }
    return text;
}

std::optional<std::string> FindShellNewTemplate(std::string_view extension, NewFilePlatform& platform) {
    const std::string dotted = "." + std::string(extension);
    std::vector<std::string> candidates = {dotted + "\\ShellNew"};
    if (auto progId = platform.ReadClassesRootText(dotted, "")) {
        candidates.push_back(dotted + "\\" + *progId + "\\ShellNew");
        candidates.push_back(*progId + "\\ShellNew");
    }
    for (const std::string& key : candidates) {
        auto fileName = platform.ReadClassesRootText(key, "FileName");
        if (!fileName) continue;
        std::string path = ExpandEnvironmentReferences(
            std::move(*fileName), [&platform](const std::string& name) { return platform.Environment(name); });
        if (platform.IsFile(path)) return path;
    }
    return std::nullopt;
}

const std::string& BuiltInWorkbook() {
    static const std::string workbook = BuildWorkbook();
    return workbook;
}

Result<records::NewFileResult> CreateNewFile(std::string_view kind, const std::optional<std::string>& targetDirSetting,
                                             NewFilePlatform& platform) {
    // The folder first: with no Desktop the folder error wins over an unknown kind.
    const auto folder = DestinationFolder(targetDirSetting, platform);
    if (!folder) return Err("无法定位保存目录");
    const NewFileKind* row = FindNewFileKind(kind);
    if (!row) return Err("未知的文件类型：" + std::string(kind));

    // A name taken between the check and the creation (CreateOutcome::kAlreadyExists) moves on
    // to the next number, as a name taken before the check does.
    for (std::uint64_t number = 1; number <= std::uint64_t{kLastNumber} + 1; ++number) {
        const std::string path = JoinPath(*folder, CandidateName(*row, number));
        if (platform.Exists(path)) continue;
        const CreateAttempt attempt = CreateItem(*row, path, platform);
        switch (attempt.outcome) {
            case CreateOutcome::kCreated:
                return records::NewFileResult{FileNameOf(path), path};
            case CreateOutcome::kAlreadyExists:
                continue;
            case CreateOutcome::kFailed:
                return Err("创建文件失败：" + attempt.error);
        }
    }
    return Err("创建文件失败：every candidate name is taken");
}

}  // namespace pinnacove::new_file
