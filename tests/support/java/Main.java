package net.minecraft.client.main;

import java.lang.management.ManagementFactory;
import java.nio.file.*;
import java.time.LocalDateTime;
import java.time.format.DateTimeFormatter;
import java.util.Properties;

public class Main {
  public static void main(String[] args) throws Exception {
    for (String arg : ManagementFactory.getRuntimeMXBean().getInputArguments()) System.out.println("jvm " + arg);
    System.out.println("classpath " + System.getProperty("java.class.path"));
    for (String arg : args) System.out.println("arg " + arg);
    System.err.println("warning one");
    System.err.println("warning two");
    Properties script = new Properties();
    Path file = Paths.get("fake-game.properties");
    if (Files.exists(file)) {
      try (var in = Files.newInputStream(file)) { script.load(in); }
    }
    Thread.sleep(Long.parseLong(script.getProperty("sleep", "0")));
    if (script.getProperty("crash") != null) {
      String time = LocalDateTime.now().format(DateTimeFormatter.ofPattern("yyyy-MM-dd_HH.mm.ss"));
      Path report = Paths.get("crash-reports", "crash-" + time + "-client.txt");
      Files.createDirectories(report.getParent());
      Files.writeString(report, "---- Minecraft Crash Report ----\n");
    }
    System.out.println("bye");
    System.exit(Integer.parseInt(script.getProperty("exit", "0")));
  }
}
