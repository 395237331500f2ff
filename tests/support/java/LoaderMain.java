package qm.fake;

public class LoaderMain {
  public static void main(String[] args) throws Exception {
    System.out.println("loader " + System.getProperty("qm.loader"));
    net.minecraft.client.main.Main.main(args);
  }
}
