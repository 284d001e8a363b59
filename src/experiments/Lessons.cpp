/*
 * Turns a lesson's name into the path of its study file: lessonByName checks the name against
 * kLessons, and lessonPath joins it to the folder that lessonsFolder finds. The folder is worked
 * out anew at each call, and nothing here checks that the file exists.
 */
#include "experiments/Lessons.h"

#include <filesystem>
#include <system_error>

std::string lessonNames()
{
    std::string names;
    for (const Lesson &lesson : kLessons) {
        if (!names.empty())
            names += ", ";
        names += lesson.name;
    }
    return names;
}

namespace {
// A name as a message quotes it, cut after 64 bytes.
std::string quoted(std::string_view name)
{
    constexpr std::size_t kLongest = 64;
    return '"' + std::string(name.substr(0, kLongest)) + (name.size() > kLongest ? "\"..." : "\"");
}
} // namespace

std::string lessonsFolder()
{
    std::error_code error;
    // /proc/self/exe names the running program wherever it was started from.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    // Both filesystem calls report through error instead of throwing, so an unreadable link or a
    // missing folder falls through to the source tree's path.
    if (!error) {
        const std::filesystem::path installed =
            program.parent_path() / ".." / "share" / "slopewise" / "lessons";
        if (std::filesystem::is_directory(installed, error))
            return installed.lexically_normal().string();
    }
    return SLOPEWISE_LESSONS_SOURCE_DIR;
}

Expected<const Lesson *, std::string> lessonByName(std::string_view name)
{
    if (name.find('/') != std::string_view::npos || name.find("..") != std::string_view::npos)
        return "lesson " + quoted(name) +
               " is a name, not a path; the lessons are: " + lessonNames();
    // The pointer returned goes into kLessons, which lives as long as the program, so callers own
    // nothing.
    for (const Lesson &lesson : kLessons)
        if (lesson.name == name)
            return &lesson;
    return "unknown lesson " + quoted(name) + "; the lessons are: " + lessonNames();
}

std::string lessonPath(const Lesson &lesson)
{
    return (std::filesystem::path(lessonsFolder()) / (std::string(lesson.name) + ".slopewise"))
        .string();
}
