#include "game/data/json_reader.h"

#include <fstream>
#include <sstream>

namespace data {

nlohmann::json LoadJsonFile(const std::string& path, const std::string& displayName) {
  std::ifstream in(path);
  if (!in) throw DataError(displayName + ": cannot be opened");
  std::stringstream ss;
  ss << in.rdbuf();
  std::string text = ss.str();
  try {
    return nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error& e) {
    // Turn the byte offset into a line and column a person can find.
    size_t line = 1, col = 1;
    for (size_t i = 0; i < e.byte && i < text.size(); ++i) {
      if (text[i] == '\n') {
        ++line;
        col = 1;
      } else {
        ++col;
      }
    }
    throw DataError(displayName + ": line " + std::to_string(line) + ", column " + std::to_string(col) +
                    ": not valid JSON");
  }
}

}  // namespace data
