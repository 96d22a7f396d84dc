// Shows the source image as it is: one sample of the source texture with the
// host's sampler. Nothing here reads the constant buffer bound at b0.

Texture2D sourceImage : register(t0);
SamplerState sourceSampler : register(s0);

float4 main(float4 position : SV_Position, float2 texCoord : TEXCOORD0) : SV_Target
{
    return sourceImage.Sample(sourceSampler, texCoord);
}
