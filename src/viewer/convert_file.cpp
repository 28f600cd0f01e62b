/*
 * Builds the save-dialog set-up for "Convert File..." from the shown file's name and the renderer
 * choice, then carries out the conversion. The conversion renders to a temporary file through the
 * supplied converter and moves that file onto the chosen target. The extension, the filter and the
 * proposed name all come from the same choice between BMP and PNG.
 */
#include "viewer/convert_file.h"

#include "platform/files.h"

namespace pictara {

std::string ConvertFileExtension(bool useImageMagick) { return useImageMagick ? "bmp" : "png"; }

std::string ProposedFileName(const std::string& fileName, const std::string& ext) {
  std::string name = ExtractFileName(fileName);
  // Searching the name part only, so a dot in a folder name never cuts the name short.
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  return name + "." + ext;
}

std::string RemoveLongPathPrefix(const std::string& fileName) {
  // "\\?\UNC\" is eight characters: "\\?\UNC\srv\x" keeps "srv\x", and the two leading backslashes
  // are put back in front of it.
  if (fileName.starts_with("\\\\?\\UNC\\")) return "\\\\" + fileName.substr(8);
  if (fileName.starts_with("\\\\?\\")) return fileName.substr(4);
  return fileName;
}

TSaveDialogSetup ConvertFileSaveSetup(const std::string& openedFileName, bool useImageMagick) {
  TSaveDialogSetup setup;
  setup.DefaultExt = ConvertFileExtension(useImageMagick);
  setup.Filter = "*." + setup.DefaultExt + "|*." + setup.DefaultExt;
  setup.InitialDir = RemoveLongPathPrefix(ExtractFilePath(openedFileName));
  setup.FileName = ProposedFileName(openedFileName, setup.DefaultExt);
  return setup;
}

std::string ConvertFileFormatName(bool useImageMagick) { return useImageMagick ? "BMP" : "PNG"; }

void ConvertFileTo(const TConvertFunction& convert, const std::string& source, Size box, const TSettings& s,
                   const std::string& target) {
  // Enlarging is allowed here, so a small drawing is rendered up to the size of the box.
  const std::string temp = convert(ConvertRequestFor(source, box, /*dontEnlarge=*/false, s)).Output;
  if (temp.empty() || !FileExists(temp)) throw EConvertError(kConvertErrorMessage);
  MoveFileOver(temp, target);  // a failed move is not reported; the target stays as it was
  // After a move that failed, the temporary file is still there and is removed so that nothing is
  // left behind.
  if (FileExists(temp)) DeleteFileName(temp);
}

}  // namespace pictara
