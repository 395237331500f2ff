package qm;

import java.nio.charset.StandardCharsets;
import java.nio.file.*;
import java.util.*;

public class FakeProcessor {
  public static void main(String[] args) throws Exception {
    for (int i = 0; i < args.length;) {
      switch (args[i]) {
        case "--write": write(args[i + 1], args[i + 2], false); i += 3; break;
        case "--append": write(args[i + 1], args[i + 2] + "\n", true); i += 3; break;
        case "--record": record(args[i + 1], Arrays.copyOfRange(args, i + 2, args.length)); return;
        case "--fail": fail(Integer.parseInt(args[i + 1])); return;
        case "--kill": kill(); return;
        default: System.err.println("unknown step " + args[i]); System.exit(2);
      }
    }
  }

  static void write(String file, String text, boolean append) throws Exception {
    Path path = Paths.get(file);
    if (path.getParent() != null) Files.createDirectories(path.getParent());
    if (append) {
      Files.writeString(path, text, StandardCharsets.UTF_8, StandardOpenOption.CREATE, StandardOpenOption.APPEND);
    } else {
      Files.writeString(path, text, StandardCharsets.UTF_8);
    }
  }

  static void record(String file, String[] rest) throws Exception {
    List<String> lines = new ArrayList<>();
    lines.add(System.getProperty("user.dir"));
    lines.add(System.getProperty("java.class.path"));
    lines.addAll(Arrays.asList(rest));
    Files.write(Paths.get(file), lines, StandardCharsets.UTF_8);
  }

  static void fail(int lines) {
    for (int i = 1; i <= lines; i++) System.err.println("e" + i);
    System.exit(1);
  }

  static void kill() throws Exception {
    String pid = Long.toString(ProcessHandle.current().pid());
    new ProcessBuilder("kill", "-KILL", pid).start().waitFor();
    Thread.sleep(60000);
  }
}
