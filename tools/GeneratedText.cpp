#include "tools/GeneratedText.h"

#include <filesystem>
#include <locale>

#include "core/DemoPath.h"
#include "core/Error.h"
#include "core/LogStream.h"
#include "core/OutputFile.h"
#include "platform/WallClock.h"

void writeDate(std::ostream& out) { out << utcDateText(); }

void writeGeneratedHeader(std::ostream& out, const std::string& title) {
  out << "<\n\t" << title << "\n\n\tconversion date : ";
  writeDate(out);
  out << "\n\n\t" << std::string(60, '-') << "\n>\n\n";
}

void requireToolOutputName(const std::string& name, const char* who) {
  requireInsideDemoFolder(name, who);
  std::error_code failed;
  const std::string& log = logstream::instance().fileName();
  if (name == log || std::filesystem::equivalent(name, log, failed))
    throw error(std::string(who) + ": will not overwrite the log : " + name);
}

std::unique_ptr<std::ostream> createToolOutput(const std::string& name, const char* who) {
  requireToolOutputName(name, who);
  std::unique_ptr<std::ostream> out = openOutputFile(name, OutputMode::kTruncate, who);
  if (!out || !*out) throw error(std::string(who) + ": could not create file : " + name);
  out->imbue(std::locale::classic());
  return out;
}
