/* The FreeType modules the page's module is built with, in place of FreeType's list of all of
 * them. The embedded fonts are TrueType with their own hinting instructions, drawn antialiased:
 * the TrueType driver, the SFNT tables it reads and the smooth renderer are all the program
 * uses. The other font drivers, the autofitter (never reached by hinted TrueType) and the other
 * renderers made up more than a quarter of the module's code, which the browser compiles before
 * the first frame. */
FT_USE_MODULE(FT_Driver_ClassRec, tt_driver_class)
FT_USE_MODULE(FT_Module_Class, sfnt_module_class)
FT_USE_MODULE(FT_Renderer_Class, ft_smooth_renderer_class)
