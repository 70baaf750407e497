/*
 * Loads a command's rules through FindRulesFile and turns each refusal into a Failure whose text
 * explains it, so a caller gets either rules or an exception.
 */
#include "cli/rules_file.h"

#include <utility>

#include "base/failure.h"
#include "base/lossless_gbk.h"
#include "settings/rules_file.h"

namespace pagewick {

LoadedRules LoadRules(const std::string& path) {
  RulesFile found = FindRulesFile(path);
  switch (found.refusal) {
    case RulesFileRefusal::kNone:
      break;
    case RulesFileRefusal::kGivenMissing:
      // Failure texts are built in GBK here, so the UTF-8 file name is converted before it is
      // joined to the rest.
      throw Failure("the rules file " + Utf8ToLosslessGbk(found.file) + " does not exist");
    case RulesFileRefusal::kNoAddress: {
      std::string lacking;
      for (const std::string& key : found.lacking) {
        lacking += (lacking.empty() ? "" : " and ") + key;
      }
      // The whole message is converted at once because its literal holds Chinese text too; two
      // lacking keys read "A and B".
      throw Failure(Utf8ToLosslessGbk("the rules file " + found.file + " has no " + lacking +
                                      " in its section [配置文件]; the window's built-in site "
                                      "would be asked instead. See SETUP.INI in \"man "
                                      "pagewick-cli\""));
    }
    case RulesFileRefusal::kNoWindowRules: {
      std::string looked;
      for (size_t i = 0; i < found.looked.size(); ++i) {
        // Three places read "a, b or c": only the last one is joined with "or".
        if (i > 0) looked += i + 1 == found.looked.size() ? " or " : ", ";
        looked += Utf8ToLosslessGbk(found.looked[i]);
      }
      throw Failure(
          "no setup.ini: there is none at " + looked +
          ", and no --rules FILE was given. Make one in the window (start pagewick, fill in the "
          "site's rules, try them with its four test steps and close it to save them), or write "
          "one by hand as the section SETUP.INI of \"man pagewick-cli\" describes and give it "
          "with --rules FILE");
    }
  }
  return {std::move(found.rules), std::move(found.file)};
}

}  // namespace pagewick
