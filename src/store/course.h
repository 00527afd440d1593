/*
 * Maps two tables to plain structs, one for a course and one for a lecture within it. Each struct
 * pairs column names with member pointers in a constexpr tuple, so one generic walk over that
 * tuple can reach every column. A lecture refers to its course and its video by id, and nothing
 * here keeps a course's counts in step with its lecture rows.
 */
#pragma once

#include "store/record.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>

namespace quillora {

// A course of numbered lecture videos. Only the library transfer moves these rows;
// no page or service reads or writes them.
struct Course {
    QString id;
    QString title;
    QString source;
    std::optional<QString> sourceURL;
    std::optional<QString> description;
    std::int64_t lectureCount = 0;
    std::int64_t completedLectures = 0;
    std::int64_t createdAt = 0;

    static constexpr std::string_view tableName = "courses";
    static constexpr auto fields()
    {
        // Each name must stay beside its own member: lectureCount and completedLectures share a
        // type, so swapping their pointers would still compile.
        return std::tuple{
            field("id", &Course::id),
            field("title", &Course::title),
            field("source", &Course::source),
            field("sourceURL", &Course::sourceURL),
            field("description", &Course::description),
            field("lectureCount", &Course::lectureCount),
            field("completedLectures", &Course::completedLectures),
            field("createdAt", &Course::createdAt),
        };
    }
};

// One video's place in a course.
struct CourseLecture {
    QString id;
    QString courseId;
    QString videoId;
    std::int64_t lectureNumber = 0;
    QString title;
    bool isCompleted = false;

    static constexpr std::string_view tableName = "course_lectures";
    static constexpr auto fields()
    {
        return std::tuple{
            field("id", &CourseLecture::id),
            field("courseId", &CourseLecture::courseId),
            field("videoId", &CourseLecture::videoId),
            field("lectureNumber", &CourseLecture::lectureNumber),
            field("title", &CourseLecture::title),
            field("isCompleted", &CourseLecture::isCompleted),
        };
    }
};

} // namespace quillora
